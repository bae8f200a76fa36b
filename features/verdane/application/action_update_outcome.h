#pragma once
// Whether a failed action update may still have reached the service: the
// request went out but no answer came back (a timeout, a dropped
// connection). Images uploaded for such an update are kept, since the
// service may have stored the action with them; only a definite refusal
// (the service answered) lets the editor delete them again.
#include "core/error/failure.h"

#include <QDateTime>

#include <optional>

namespace verdane {

class DiagnosticStore;

// `failure`: what the action controller recorded. A network failure leaves
// the outcome unknown; otherwise, as the failure keeps only its text, the
// request itself is looked up in the diagnostics store (every request leaves
// an event there): the update posted since `since` was refused when the
// service answered it with a business code or a 4xx status. No answer, an
// unreadable answer or a server fault leave the outcome unknown; no request
// at all means nothing reached the service.
bool actionUpdateOutcomeUnknown(const std::optional<Failure>& failure, DiagnosticStore* diagnostics,
                                const QDateTime& since);

}  // namespace verdane
