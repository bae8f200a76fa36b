/*
 * Builds the snack bar of a failure in one pass: it takes the error's snapshot, picks the text,
 * and adds a details action if there is a snapshot.
 */
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"

#include "core/diagnostics/diagnostic_text.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/widgets/diagnostics/error_details_support.h"
#include "core/widgets/refresh/refresh_snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace verdane {

RefreshSnackBar* diagnosticErrorSnackBar(QWidget* context, const ErrorObject& error,
                                         DiagnosticSnackBarOptions options) {
    const std::optional<ErrorDetailsSnapshot> snapshot = errorDetailsSnapshotFor(context, error);
    // The caller's message wins over the error's own text, but the details stay on offer either
    // way.
    const QString text = options.message ? *options.message : diagnosticErrorText(context, error, snapshot);
    RefreshSnackBarOptions bar;
    bar.duration = options.duration;
    bar.backgroundColor = options.backgroundColor;
    if (snapshot) {
        const QPointer<QWidget> page(context);
        // With details the caller's duration is replaced: 4000 ms becomes 20000 ms.
        bar.duration = kDetailedSnackBarDuration;
        bar.persistent = true;
        bar.showCloseIcon = true;
        // The action owns a copy of the snapshot, because the local one is gone by the time it is
        // clicked.
        bar.action = SnackBarAction{errorDetailsTitle(context->locale()), [page, details = *snapshot] {
                                        // The page that made the bar may have gone since.
                                        if (page && page->isVisible()) {
                                            showErrorDetails(page, details);
                                        }
                                    }};
    }
    return RefreshSnackBar::show(context, text, std::move(bar));
}

}  // namespace verdane
