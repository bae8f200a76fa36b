#pragma once
// The goals section in the app's route table.
#include "core/navigation/route.h"

class QWidget;

namespace verdane {

class ProviderContainer;

// The view of "/goals": the goals page over the given container, or the one
// the root view publishes when none is given.
QWidget* goalsRouteView(const RouteState& state, ProviderContainer* container = nullptr);

}  // namespace verdane
