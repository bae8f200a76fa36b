/*
 * Finds the details behind an error through the app's container and turns the error into the text
 * a view shows. errorDetailsSnapshotFor adds the section of the current route before it asks for a
 * snapshot. diagnosticErrorText uses that snapshot, if there is one, to choose between the fixed
 * local explanation and featureError.
 */
#include "core/widgets/diagnostics/error_details_support.h"

#include "core/navigation/app_route_path.h"
#include "core/diagnostics/diagnostic_explanation.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_scope.h"
#include "core/widgets/diagnostics/operation_error_panel.h"

#include <QWidget>

namespace verdane {

std::optional<ErrorDetailsSnapshot> errorDetailsSnapshotFor(const QWidget* view, const ErrorObject& error) {
    ProviderContainer* container = appProviderContainerOf(view);
    if (container == nullptr || error.isNull()) {
        return std::nullopt;
    }
    // The first path segment; the event keeps it only when it is a known section.
    const QString path = container->read(currentAppRoutePathProvider)->state();
    // With a leading slash, field 0 is empty and field 1 is the section: "/notes/12" gives
    // "notes", while "/" gives an empty text and leaves the option unset.
    const QString section = path.section(QLatin1Char('/'), 1, 1);
    ErrorDetailsOptions options;
    if (!section.isEmpty()) {
        options.displaySection = section;
    }
    return ErrorDetailsSnapshot::fromError(error, std::move(options), container->read(diagnosticStoreProvider));
}

QString diagnosticErrorText(const QWidget* view, const ErrorObject& error,
                            const std::optional<ErrorDetailsSnapshot>& snapshot) {
    const QString localCode = QStringLiteral("CLIENT_LOCAL_ERROR");
    if (snapshot && snapshot->event().code == localCode) {
        const QLocale locale = view ? view->locale() : QLocale();
        return diagnosticExplanation(localCode, locale.language() == QLocale::English);
    }
    const AppLocalizations texts = appLocalizationsOf(view);
    const ErrorObject shown = ErrorDetailsSnapshot::displayError(error);
    if (const std::exception* exception = shown.exception()) {
        return featureError(texts, *exception);
    }
    if (const QString* text = shown.text()) {
        return featureError(texts, *text);
    }
    if (const NetworkDiagnostic* event = shown.event()) {
        return featureError(texts, event->code);
    }
    // Reached when the display form holds no exception, text or event, as for a null error; the
    // result is a null string.
    return {};
}

}  // namespace verdane
