/*
 * Shows a label for AI-written text with an optional button beside it. The button is made once, in
 * the constructor, and is left out when the factory is empty or returns null. The label's text,
 * style and colour are set again by sync() when the widget is shown, moved to another parent or
 * told of a new scope or locale.
 */
#include "core/widgets/controls/ai_generated_notice.h"

#include "core/widgets/controls/app_copy_button.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QHBoxLayout>
#include <QLabel>

namespace verdane {

AiGeneratedNotice::AiGeneratedNotice(AiReadAloudRequest request, ReadAloudButtonFactory readAloudButton,
                                     QWidget* parent)
    : QWidget(parent), request_(std::move(request)), label_(new QLabel) {
    setObjectName(QStringLiteral("ai-generated-notice"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->addWidget(label_, 1);
    if (readAloudButton) {
        button_ = readAloudButton(request_);
        if (button_)
            row->addWidget(button_);
    }
    sync();
}

bool AiGeneratedNotice::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange) {
        sync();
    }
    return QWidget::event(event);
}

void AiGeneratedNotice::sync() {
    label_->setText(AppCopyButton::aiGeneratedLabel(this));
    setAppTextStyle(label_, AppTextStyle::labelMedium);
    // A colour in the request wins over the theme's.
    labelColor_ = request_.color.value_or(AppTheme::of(this)->scheme.onSurfaceVariant);
    setAppLabelColor(label_, labelColor_);
}

}  // namespace verdane
