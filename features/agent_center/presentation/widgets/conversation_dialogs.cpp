/*
 * Asks the user for a conversation's new title or for consent to delete it, each as a coroutine
 * that resumes once the dialog has closed. Both hand showAppAnchoredDialog a lambda that builds
 * the dialog, and the buttons' handlers close it with a value that comes back as an optional
 * QVariant. The coroutine then turns that into a plain result, where closing without a value
 * counts as a refusal.
 */
#include "features/agent_center/presentation/widgets/conversation_dialogs.h"

#include "core/localization/app_localizations.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace verdane {
namespace {

// "修改对话名称": a prefilled, focused field of at most 100 characters; Save only with a non-blank title.
QCoro::Task<std::optional<QString>> askTitle(QWidget* context, QString current) {
    const AppLocalizations texts = AppLocalizations::of(context);
    // The lambda copies the texts and the title, so the dialog it builds does not depend on this
    // coroutine's variables. Storing the task first ends the call's temporaries here instead of
    // keeping them alive across the co_await.
    auto asking = showAppAnchoredDialog(context, [texts, current] {
        const QString heading =
            texts.pick(QStringLiteral("修改对话名称"), QStringLiteral("修改對話名稱"), QStringLiteral("Rename conversation"));
        auto* field = new QLineEdit(current);
        field->setObjectName(QStringLiteral("conversation-title-field"));
        // QLineEdit cuts text that is already too long when the limit is set: a current title of
        // 120 characters is shown, and saved, as its first 100. The limit counts UTF-16 units, so
        // most emoji use up two.
        field->setMaxLength(100);
        auto* labelled = new AppAdaptiveFieldLabel(heading, field);
        auto* cancel = new QPushButton(texts.pick(QStringLiteral("取消"), QStringLiteral("取消"), QStringLiteral("Cancel")));
        auto* save = new QPushButton(texts.pick(QStringLiteral("保存"), QStringLiteral("儲存"), QStringLiteral("Save")));
        save->setObjectName(QStringLiteral("conversation-title-save"));
        auto* dialog = new AppAdaptiveAlertDialog({.title = heading, .content = labelled, .actions = {cancel, save}});
        // Closes without a title, which the end of the coroutine turns into nullopt.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        // Shared by the Save button and the Enter key, so both follow the same rule: "  Algebra  "
        // closes the dialog with "Algebra", while "   " does nothing and leaves it open.
        const auto submit = [dialog, field] {
            const QString trimmed = field->text().trimmed();
            if (!trimmed.isEmpty()) {
                closeAppDialog(dialog, trimmed);
            }
        };
        // Naming the dialog as the context object drops the connection when the dialog is
        // destroyed, so the captured pointers are not used after that.
        QObject::connect(save, &QPushButton::clicked, dialog, submit);
        QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
        // Runs from the event loop, after this builder has returned the dialog; the timer is
        // dropped if the field is destroyed first.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer ? std::optional(answer->toString()) : std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<QString>> askConversationTitle(QWidget* context, QString current) {
    auto asking = askTitle(context, std::move(current));
    co_return co_await std::move(asking);
}

QCoro::Task<bool> confirmConversationDelete(QWidget* context, std::optional<QString> title) {
    const AppLocalizations texts = AppLocalizations::of(context);
    auto asking = showAppAnchoredDialog(context, [texts, title] {
        // The test is for presence, not for content: an empty string would still take the first
        // wording and show an empty pair of quotes. Callers pass nullopt for a conversation
        // without a title.
        const QString text =
            title ? texts.pick(QStringLiteral("确定删除“") + *title + QStringLiteral("”及其全部消息吗？此操作无法撤销。"),
                               QStringLiteral("確定刪除「") + *title + QStringLiteral("」及其全部訊息嗎？此操作無法復原。"),
                               QStringLiteral("Delete “") + *title + QStringLiteral("” and all its messages? This cannot be undone."))
                  : texts.pick(QStringLiteral("确定删除本次对话及其全部消息吗？此操作无法撤销。"),
                               QStringLiteral("確定刪除本次對話及其全部訊息嗎？此操作無法復原。"),
                               QStringLiteral("Delete this conversation and all its messages? This cannot be undone."));
        auto* body = new QLabel(text);
        body->setWordWrap(true);
        auto* cancel = new QPushButton(texts.pick(QStringLiteral("取消"), QStringLiteral("取消"), QStringLiteral("Cancel")));
        auto* remove = new QPushButton(texts.pick(QStringLiteral("删除"), QStringLiteral("刪除"), QStringLiteral("Delete")));
        remove->setObjectName(QStringLiteral("conversation-delete-confirm"));
        remove->setDefault(true);
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = texts.pick(QStringLiteral("删除对话"), QStringLiteral("刪除對話"), QStringLiteral("Delete conversation")),
             .content = body,
             .actions = {cancel, remove}});
        // Cancel answers false here instead of dismissing as the title dialog does; the caller
        // sees the same result either way.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(remove, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // No answer and an answer of false both give false, so only the Delete button leads to a
    // deletion.
    co_return answer && answer->toBool();
}

}  // namespace verdane
