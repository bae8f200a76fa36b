#pragma once
// Which handlers the steps of a type have, declared beside the step: the
// client calls a step only in the phases its type declared, so a phase a step
// leaves to the base (which passes on) costs nothing, not even a copy of what
// it would be handed. A type that declared nothing takes part in every phase,
// and the declaration holds for that exact type only, never for a subclass
// (which may add handlers of its own). A client reads a step's phases when
// the step is added, so a type declares them before any client takes a step
// of it (a static constant beside the step does).
#include <typeinfo>

namespace verdane {

class Interceptor;

namespace interceptorPhases {

enum : unsigned { request = 1u, response = 2u, error = 4u, every = request | response | error };

// Declares the phases of steps whose type is exactly `type`; returns true, so
// that a static constant beside the step can make the declaration.
bool declare(const std::type_info& type, unsigned phases);

// The phases declared for the step's type; every phase when none were.
unsigned of(const Interceptor& step);

}  // namespace interceptorPhases
}  // namespace verdane
