/*
 * Shows a form error in a rounded box that scrolls once its text outgrows a share of the window's
 * height. With a message given, it shows that text and a details button; otherwise a diagnostic
 * widget describes the error, and label_ points at the text in both cases. Colours and height
 * limit are applied separately: applyStyle() follows the theme, and applyLimit() follows the size
 * of both the banner and the window, which it watches through an event filter.
 */
#include "core/widgets/diagnostics/app_form_error_banner.h"

#include "core/theme/app_scope.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/diagnostics/error_details_button.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace verdane {

AppFormErrorBanner::AppFormErrorBanner(std::exception_ptr error, std::optional<QString> message, QWidget* parent)
    : QFrame(parent),
      error_(std::move(error)),
      message_(std::move(message)),
      content_(new QWidget),
      scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("app-form-error-banner"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    if (message_) {
        label_ = new QLabel(*message_);
        label_->setObjectName(QStringLiteral("app-form-error-text"));
        label_->setWordWrap(true);
        column->addWidget(label_);
        column->addWidget(new ErrorDetailsButton(error_), 0, Qt::AlignLeading);
    } else {
        shown_ = new DiagnosticErrorMessage(error_);
        label_ = shown_->label();
        column->addWidget(shown_);
    }
    setAppTextStyle(label_, AppTextStyle::bodySmall);
    scroll_->setWidget(content_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns background filling on for the content. Left on,
    // it would cover the rounded shape painted behind it.
    content_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setAccessibleName(label_->text());
    applyStyle();
}

QString AppFormErrorBanner::text() const { return label_->text(); }

int AppFormErrorBanner::maximumHeightFor(int windowHeight) {
    // 22% of the window height, kept within 64 to 144: a window of 500 gives 110, one of 200 gives
    // 64 and one of 800 gives 144.
    return std::clamp(int(std::floor(windowHeight * 0.22)), 64, 144);
}

bool AppFormErrorBanner::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show: {
            applyStyle();
            applyLimit();
            // The whole banner is announced when it appears.
            QAccessibleEvent alert(this, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
            break;
        }
        // A new parent can bring another theme and another window, so both are looked up again.
        case QEvent::ParentChange:
            applyStyle();
            applyLimit();
            break;
        case QEvent::Resize:
            applyLimit();
            break;
        case QEvent::LocaleChange:
            // The accessible name is a copy of the label's text and does not follow it by itself.
            setAccessibleName(label_->text());
            break;
        default:
            if (event->type() == AppScopeChangedEvent::eventType()) {
                applyStyle();
            }
    }
    return QFrame::event(event);
}

bool AppFormErrorBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        applyLimit();
    }
    return QFrame::eventFilter(watched, event);
}

void AppFormErrorBanner::applyLimit() {
    QWidget* window = this->window();
    // Moves the filter when the banner has changed windows, so the old window's resizes no longer
    // reach it. A banner that is its own window needs no filter, as event() already sees its
    // resizes.
    if (window != window_) {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        if (window_ != this) {
            window_->installEventFilter(this);
        }
    }
    const int limit = maximumHeightFor(window_ == this ? height() : window_->height());
    scroll_->setMaximumHeight(limit);
    setMaximumHeight(limit);
    // Wrapped text needs more height in a narrower banner, so this is asked again after each
    // resize. The result is -1 when the height does not depend on the width, which then counts as
    // 0. With a limit of 110, content of 60 gets a minimum of 60, while content of 300 gets 110
    // and scrolls.
    const int wanted = content_->heightForWidth(std::max(1, width()));
    scroll_->setMinimumHeight(std::min(limit, std::max(wanted, 0)));
}

void AppFormErrorBanner::applyStyle() {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    // A theme may leave the container colours unset. The text then uses the plain error pair, as
    // the background in paintEvent() does, so a theme should set both container colours or
    // neither.
    const QColor text = scheme.onErrorContainer.isValid() ? scheme.onErrorContainer : scheme.onError;
    if (shown_) {
        shown_->setTextColor(text);
    } else {
        setAppLabelColor(label_, text);
    }
    update();
}

void AppFormErrorBanner::paintEvent(QPaintEvent*) {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error);
}

}  // namespace verdane
