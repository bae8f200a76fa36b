/*
 * Stacks an error's text above its details button and refreshes text and colour together. The
 * button is built from the same error and owns the snapshot, which sync() reads back so that the
 * text and the details describe the same failure. Showing the widget, a new language or a new
 * theme scope runs sync() again.
 */
#include "core/widgets/diagnostics/diagnostic_error_message.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/diagnostics/error_details_button.h"
#include "core/widgets/diagnostics/error_details_support.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace verdane {

// The button is made from error_, not from the moved-out parameter; this relies on error_ being
// declared before button_.
DiagnosticErrorMessage::DiagnosticErrorMessage(ErrorObject error, DiagnosticErrorMessageStyle style,
                                               Qt::Alignment alignment, bool selectable, QWidget* parent)
    : QWidget(parent),
      error_(std::move(error)),
      style_(std::move(style)),
      label_(new QLabel(this)),
      button_(new ErrorDetailsButton(error_, this)) {
    setObjectName(QStringLiteral("diagnostic-error-message"));
    label_->setObjectName(QStringLiteral("diagnostic-error-text"));
    label_->setWordWrap(true);
    // Plain text keeps angle brackets in an error's message from being read as markup.
    label_->setTextFormat(Qt::PlainText);
    const bool centred = (alignment & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
    // Only the horizontal part of the caller's alignment counts; the text stays at the top.
    label_->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    if (selectable) {
        label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    if (style_.font) {
        label_->setFont(*style_.font);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label_);
    layout->addWidget(button_, 0, centred ? Qt::AlignHCenter : Qt::AlignLeading);
    sync();
}

QString DiagnosticErrorMessage::text() const { return label_->text(); }

void DiagnosticErrorMessage::setTextColor(QColor color) {
    // Kept in the style, so a later theme change does not bring back the default colour.
    style_.color = color;
    sync();
}

bool DiagnosticErrorMessage::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::LocaleChange ||
        event->type() == AppScopeChangedEvent::eventType()) {
        sync();
    }
    return QWidget::event(event);
}

void DiagnosticErrorMessage::sync() {
    // The button holds the snapshot once it was first shown; before that the
    // message reads the error's own text.
    label_->setText(diagnosticErrorText(this, error_, button_->snapshot()));
    setAppLabelColor(label_, style_.color.value_or(AppTheme::of(this)->scheme.onSurface));
}

}  // namespace verdane
