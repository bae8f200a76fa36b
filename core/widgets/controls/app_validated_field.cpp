/*
 * Stacks a field over an optional error line and rebuilds that line each time validate() runs. The
 * check returns an error text or nothing; the result is kept in errorText_ and decides whether a
 * new AppFieldError goes into the layout. The error label recolours itself on scope, parent and
 * show events and raises an accessibility alert when shown.
 */
#include "core/widgets/controls/app_validated_field.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QAccessible>
#include <QVBoxLayout>

namespace verdane {

AppFieldError::AppFieldError(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("app-field-error"));
    setWordWrap(true);
    setContentsMargins(4, 6, 4, 0);
    setAppTextStyle(this, AppTextStyle::bodySmall);
    setAccessibleName(text);
    applyStyle();
}

bool AppFieldError::event(QEvent* event) {
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::ParentChange) {
        applyStyle();
    } else if (event->type() == QEvent::Show) {
        applyStyle();
        // The error is announced as soon as it is shown.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    return QLabel::event(event);
}

void AppFieldError::applyStyle() { setAppLabelColor(this, AppTheme::of(this)->scheme.error); }

AppValidatedField::AppValidatedField(QWidget* child, Check check, QWidget* parent)
    : QWidget(parent), child_(child), check_(std::move(check)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(child_);
}

bool AppValidatedField::validate() {
    // A field without a check counts as valid.
    errorText_ = check_ ? check_() : std::nullopt;
    // The old label goes even when the text is unchanged: a new one gets its own show event, so a
    // repeated error is announced again. Deleting a widget also takes it out of the layout.
    delete error_;
    error_ = nullptr;
    if (errorText_) {
        error_ = new AppFieldError(*errorText_, this);
        layout_->addWidget(error_);
    }
    return !errorText_;
}

}  // namespace verdane
