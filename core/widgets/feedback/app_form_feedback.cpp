#include "core/widgets/feedback/app_form_feedback.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/widgets/controls/app_validated_field.h"

#include <QLayout>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace verdane {
namespace {

constexpr double revealAlignment = 0.15;

}  // namespace

void revealAppWidget(QWidget* field) {
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(field)) {
            continue;
        }
        // The error lines just added must be laid out before measuring.
        if (field->layout()) {
            field->layout()->activate();
        }
        if (area->widget()->layout()) {
            area->widget()->layout()->activate();
        }
        QScrollBar* bar = area->verticalScrollBar();
        const int top = field->mapTo(area->widget(), QPoint(0, 0)).y();
        const int viewport = area->viewport()->height();
        const int target = top - int((viewport - field->height()) * revealAlignment);
        const int offset = std::clamp(target, bar->minimum(), bar->maximum());
        // The scroll belongs to the bar it moves and ends with it; nothing waits for it.
        AppMotion::scrollTo(bar, AppMotion::duration(field), offset).then([] {});
        return;
    }
}

bool validateAppForm(const QPointer<QWidget>& form) {
    if (!form) {
        return false;
    }
    QList<AppValidatedField*> invalid;
    for (AppValidatedField* field : form->findChildren<AppValidatedField*>()) {
        if (!field->validate()) {
            invalid.append(field);
        }
    }
    if (invalid.isEmpty()) {
        return true;
    }
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    QPointer<AppValidatedField> first = invalid.first();
    QTimer::singleShot(0, first, [first] {
        if (first) {
            revealAppWidget(first);
        }
    });
    return false;
}

AppFormSubmitButton::AppFormSubmitButton(const QString& content, Params params, QWidget* parent)
    : QPushButton(content, parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("app-form-submit-button"));
    connect(this, &QPushButton::clicked, this, &AppFormSubmitButton::press);
    applyState();
}

void AppFormSubmitButton::setReady(bool ready) {
    params_.ready = ready;
    applyState();
}

void AppFormSubmitButton::setSubmitting(bool submitting) {
    params_.submitting = submitting;
    applyState();
}

bool AppFormSubmitButton::event(QEvent* event) {
    // Polish: a button placed inside a view that was itself placed later.
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::ParentChange || event->type() == QEvent::Polish) {
        applyState();
    }
    return QPushButton::event(event);
}

void AppFormSubmitButton::press() {
    if (params_.submitting) {
        return;
    }
    const auto action = params_.ready ? params_.onSubmit : params_.onShowMissing;
    if (action) {
        action();
    }
}

void AppFormSubmitButton::applyState() {
    // While submitting the button takes no action at all; when not ready it
    // looks disabled but still answers a tap by showing what is missing. The
    // theme draws the muted look for the button's role (text, filled, ...).
    setEnabled(!params_.submitting);
    const bool looksDisabled = !params_.ready && !params_.submitting;
    if (property("muted").toBool() != looksDisabled) {
        setProperty("muted", looksDisabled);
        style()->unpolish(this);
        style()->polish(this);
    }
    if (looksDisabled) {
        setAccessibleDescription(appInlineText(this, "请填写必填项，点击可查看缺项。", "請填寫必填項，點擊可查看缺項。",
                                               "Complete the required fields. Activate to show what is missing."));
    } else {
        setAccessibleDescription(QString());
    }
}

}  // namespace verdane
