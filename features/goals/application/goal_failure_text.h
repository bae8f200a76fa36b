#pragma once
// What a goal or custom-seed operation shows when it fails: the service's or
// the app's own message, never the text form of an internal failure.
#include "core/error/failure.h"

#include <exception>

namespace verdane {

// The Simplified Chinese source text shown when nothing better is known.
QString goalGenericFailureText();

// A text fit to show for any error an operation raised (a failure value, an
// application exception, a service refusal or anything else).
QString goalFailureText(const std::exception_ptr& error);
QString goalFailureText(const Failure& failure);

// The ServerFailure an operation publishes: that text, and the code of a
// service failure when it carried one.
Failure goalOperationFailure(const std::exception_ptr& error);

}  // namespace verdane
