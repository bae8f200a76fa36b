#pragma once
// The dialogs of a conversation change that the chat page, the conversations
// tab and the sidebar share: the new title, and the delete confirmation.
#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace verdane {

// "修改对话名称": the title trimmed, or nothing when cancelled. A blank title cannot be saved.
QCoro::Task<std::optional<QString>> askConversationTitle(QWidget* context, QString current);
// "删除对话": true only on "删除". With a title the text names it, else "本次对话".
QCoro::Task<bool> confirmConversationDelete(QWidget* context, std::optional<QString> title);

}  // namespace verdane
