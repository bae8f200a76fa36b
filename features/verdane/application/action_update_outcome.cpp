/*
 * Judges a failed update first by the failure's type, then by the newest matching request event.
 */
#include "features/verdane/application/action_update_outcome.h"

#include "core/diagnostics/diagnostic_store.h"

namespace verdane {

bool actionUpdateOutcomeUnknown(const std::optional<Failure>& failure, DiagnosticStore* diagnostics,
                                const QDateTime& since) {
    if (failure && failure->is<NetworkFailure>()) {
        return true;
    }
    if (!diagnostics) {
        return false;
    }
    std::optional<NetworkDiagnostic> update;
    // Keeps the latest matching event. With `since` at 12:00:05.000, one at 12:00:04.200 still
    // counts and one at 12:00:03.900 does not.
    for (const NetworkDiagnostic& event : diagnostics->events()) {
        if (event.method == QLatin1String("POST") && event.route == QLatin1String("/api/actions/*") &&
            event.at >= since.addMSecs(-1000) && (!update || event.at > update->at)) {
            update = event;
        }
    }
    if (!update) {
        return false;
    }
    // A 404 is a refusal and gives false; a failed 503 without a business code gives true.
    const bool refused =
        update->businessCode.has_value() || (update->status && *update->status >= 400 && *update->status < 500);
    return !refused && update->failed();
}

}  // namespace verdane
