#pragma once
// The view model of one visible chat turn.
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane {

struct ChatUiMessage {
    // The service's message id, or "pending-user-"/"pending-assistant-" + request id.
    QString id;
    // "USER" or "ASSISTANT".
    QString role;
    QString content;
    bool thinking = false;
    std::optional<QDateTime> createdAt;
    // A local turn of a request the service has not confirmed yet.
    bool pending = false;

    // A stored message: the completion time, else the creation time.
    static ChatUiMessage fromMessage(const AiMessage& message);
    ChatUiMessage copyWith(bool thinking, std::optional<QString> content = std::nullopt) const;
    bool operator==(const ChatUiMessage&) const = default;
};

// The input box's value: its text and selection.
struct ChatInputValue {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool operator==(const ChatInputValue&) const = default;
};

}  // namespace verdane
