/*
 * Shows a button that opens the details of an error, and hides it when the error yields none. The
 * snapshot is derived on the first show event, not in the constructor, and a later change of error
 * derives it again. A click opens the stored snapshot, while text and icon follow the locale and
 * the theme.
 */
#include "core/widgets/diagnostics/error_details_button.h"

#include "core/diagnostics/diagnostic_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/widgets/diagnostics/error_details_support.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QEvent>

namespace verdane {

ErrorDetailsButton::ErrorDetailsButton(ErrorObject error, QWidget* parent)
    : QPushButton(parent), error_(std::move(error)) {
    setObjectName(QStringLiteral("error-details-button"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] {
        if (snapshot_) {
            showErrorDetails(this, *snapshot_);
        }
    });
    syncTexts();
}

void ErrorDetailsButton::setError(ErrorObject error) {
    // The same error keeps its snapshot and the button's visibility.
    if (error.sameAs(error_)) {
        return;
    }
    error_ = std::move(error);
    // Before the first show the new error is only stored; the show event derives from it.
    if (derived_) {
        derive();
    }
}

bool ErrorDetailsButton::event(QEvent* event) {
    // The details are first derived when the button is first shown, inside
    // the page whose container and path it reads.
    if (event->type() == QEvent::Show) {
        if (!derived_) {
            derive();
        }
        syncTexts();
    } else if (event->type() == QEvent::LocaleChange || event->type() == AppScopeChangedEvent::eventType()) {
        syncTexts();
    }
    return QPushButton::event(event);
}

void ErrorDetailsButton::derive() {
    derived_ = true;
    snapshot_ = errorDetailsSnapshotFor(this, error_);
    // Also brings the button back when a later error has details again.
    setVisible(snapshot_.has_value());
}

void ErrorDetailsButton::syncTexts() {
    setText(errorDetailsTitle(locale()));
    setIcon(verdaneGlyphIcon(bugReportCodePoint, AppTheme::of(this)->scheme.primary));
}

}  // namespace verdane
