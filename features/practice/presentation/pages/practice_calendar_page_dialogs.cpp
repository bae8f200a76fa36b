/*
 * Shows modal-style questions over a page and turns the way each dialog closes into a plain result
 * for the awaiting caller. The two confirmations only prepare their texts and share one yes/no
 * dialog, while the input question builds its own with a text field. In both dialogs the buttons
 * close with a value or dismiss, and the coroutine resumes with that value. An absent value means
 * no for a confirmation and an empty optional for the input.
 */
#include "features/practice/presentation/pages/practice_calendar_page_dialogs.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace verdane {
namespace {

// The strings are copied into the coroutine, but key is kept as a bare pointer, so callers must
// pass a literal or something else that outlives the dialog.
QCoro::Task<bool> askCalendarQuestion(QWidget* context, QString title, QString text, QString confirm,
                                      const char* key) {
    // The builder holds the context weakly: if the widget is gone when the dialog is built, the
    // Cancel caption is left empty instead of reading a destroyed widget.
    auto showing = showAppAnchoredDialog(context, [context = QPointer<QWidget>(context), title, text, confirm, key] {
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        auto* cancel = new QPushButton(context ? appInlineText(context, "取消", "取消", "Cancel") : QString());
        cancel->setObjectName(QStringLiteral("calendar-dialog-cancel"));
        cancel->setFlat(true);
        auto* yes = new QPushButton(confirm);
        yes->setObjectName(QStringLiteral("calendar-dialog-confirm"));
        yes->setDefault(true);
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(title);
        params.content = label;
        params.actions = {cancel, yes};
        params.maxWidth = 560;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QString::fromLatin1(key));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Confirm gives true and Cancel gives false; a dialog closed without a value also counts as
    // no, so only an explicit yes lets the caller go on.
    co_return answer && answer->toBool();
}

}  // namespace

QCoro::Task<bool> confirmCalendarPlanEnd(QWidget* context, QString planName) {
    const QString text = AppLocalizations::of(context).pick(
        QStringLiteral("终止“%1”？该计划不再参与后续安排，时间点保留并由其余计划向前补位。已完成和待补记保留，终止前已开放的项目仍可填写。"),
        QStringLiteral("終止「%1」？該計劃不再參與後續安排，時間點保留並由其餘計劃向前補位。已完成和待補記保留，終止前已開放的項目仍可填寫。"),
        QStringLiteral("End “%1”? This plan will no longer take part in future scheduling. Times are kept and remaining "
                       "plans move forward to fill them. Completed and missed entries remain, and items opened before "
                       "ending can still be recorded."));
    // One text serves as both the title and the confirm button, so the button names the action
    // instead of a bare "yes".
    const QString title = appInlineText(context, "终止计划", "終止計畫", "End plan");
    auto asking = askCalendarQuestion(context, title, text.arg(planName), title, "calendar-end-dialog");
    co_return co_await std::move(asking);
}

QCoro::Task<bool> confirmCalendarContentRemoval(QWidget* context) {
    const AppLocalizations texts = AppLocalizations::of(context);
    const QString title = calendarManagementText(texts, QStringLiteral("delete"));
    auto asking = askCalendarQuestion(context, title, calendarManagementText(texts, QStringLiteral("deleteHint")), title,
                                      "calendar-remove-dialog");
    co_return co_await std::move(asking);
}

// The label is shown as the dialog's title; the field has no caption of its own.
QCoro::Task<std::optional<QString>> askCalendarInput(QWidget* context, QString label) {
    auto showing = showAppAnchoredDialog(context, [context = QPointer<QWidget>(context), label] {
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("calendar-input-field"));
        field->setMaxLength(2048);
        field->setMinimumWidth(360);
        auto* cancel = new QPushButton(context ? appInlineText(context, "取消", "取消", "Cancel") : QString());
        cancel->setObjectName(QStringLiteral("calendar-dialog-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(context ? appInlineText(context, "确认", "確認", "Confirm") : QString());
        confirm->setObjectName(QStringLiteral("calendar-dialog-confirm"));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(label);
        params.content = field;
        params.actions = {cancel, confirm};
        params.maxWidth = 560;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("calendar-input-dialog"));
        // Shared by the button and the Enter key. Input of only spaces trims to nothing and leaves
        // the dialog open, so a returned text is never blank; " abc " is returned as "abc".
        const auto accept = [dialog, field] {
            const QString text = field->text().trimmed();
            if (!text.isEmpty()) {
                closeAppDialog(dialog, text);
            }
        };
        // Cancel dismisses without a value instead of closing with an empty text, which is how the
        // code after the wait tells it from an answer.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, accept);
        QObject::connect(field, &QLineEdit::returnPressed, dialog, accept);
        // Focus is requested on the next turn of the event loop, because the field is not yet part
        // of a shown dialog while the builder runs. With the field as context, the call is dropped
        // if the field is destroyed first.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!answer) {
        co_return std::nullopt;
    }
    co_return answer->toString();
}

}  // namespace verdane
