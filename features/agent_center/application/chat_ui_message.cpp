/*
 * Builds a chat turn's value from a stored message and derives changed copies, leaving the source
 * object untouched.
 */
#include "features/agent_center/application/chat_ui_message.h"

namespace verdane {

ChatUiMessage ChatUiMessage::fromMessage(const AiMessage& message) {
    return {.id = message.messageId,
            .role = message.role,
            .content = message.content,
            .thinking = false,
            .createdAt = message.completedAt ? message.completedAt : message.createdAt,
            .pending = false};
}

ChatUiMessage ChatUiMessage::copyWith(bool newThinking, std::optional<QString> newContent) const {
    ChatUiMessage copy = *this;
    copy.thinking = newThinking;
    // nullopt keeps the current text, whereas an empty string replaces it.
    if (newContent) {
        copy.content = std::move(*newContent);
    }
    return copy;
}

}  // namespace verdane
