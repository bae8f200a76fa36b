#pragma once
// Whether a failed action update may still have reached the service: the
// request went out but no answer came back (a timeout, a dropped
// connection). Images uploaded for such an update are kept, since the
// service may have stored the action with them; only a definite refusal
// (the service answered) lets the editor delete them again.
#include "core/error/failure.h"

#include <exception>
#include <optional>

namespace verdane {

class DiagnosticStore;

// `reported`: the error a view handed to the form while it saved, if any;
// `failure`: what the action controller recorded. A failure names its
// request by the diagnostic reference at its end; the diagnostics store
// tells whether that request got an answer.
bool actionUpdateOutcomeUnknown(const std::exception_ptr& reported, const std::optional<Failure>& failure,
                                DiagnosticStore* diagnostics);

}  // namespace verdane
