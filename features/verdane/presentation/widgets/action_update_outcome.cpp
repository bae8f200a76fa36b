/*
 * Decides whether the result of a failed update is unknown by asking the reported exception first,
 * then the failure's type, then the diagnostic event its message names.
 */
#include "features/verdane/presentation/widgets/action_update_outcome.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"

#include <QRegularExpression>

namespace verdane {

bool actionUpdateOutcomeUnknown(const std::exception_ptr& reported, const std::optional<Failure>& failure,
                                DiagnosticStore* diagnostics) {
    // Rethrowing is how the type behind an exception_ptr is found. A reported error settles the
    // answer alone; the failure is then not consulted.
    if (reported) {
        try {
            std::rethrow_exception(reported);
        } catch (const NetworkException&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    if (!failure) {
        return false;
    }
    if (failure->is<NetworkFailure>()) {
        return true;
    }
    if (!diagnostics) {
        return false;
    }
    // "...\n[CODE · id]": the request's diagnostic event.
    static const QRegularExpression reference(QStringLiteral("\\[[^\\]\\s]+ \u00B7 ([^\\]\\s]+)\\]\\s*$"));
    // A message ending in "[E1 · 42]" yields the id 42.
    const QRegularExpressionMatch match = reference.match(failure->message());
    if (!match.hasMatch()) {
        return false;
    }
    const std::optional<NetworkDiagnostic> event = diagnostics->findById(match.captured(1));
    return event && event->failed() && !event->status;
}

}  // namespace verdane
