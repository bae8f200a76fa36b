#pragma once
// One stored session of the action assistant's local chat history. Reading is
// strict: a missing or mistyped required field fails with FormatException.
#include "core/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace verdane {

struct ChatMessage {
    // "user" marks the user's own messages.
    QString role;
    QString content;
    std::optional<QDateTime> timestamp;

    Json toJson() const;
    static ChatMessage fromJson(const Json& value);
};

struct ChatSession {
    QString id;
    QString title;
    QList<ChatMessage> messages;
    QDateTime createdAt;
    // At least the number of the user's messages.
    qint64 questionCount = 0;

    Json toJson() const;
    static ChatSession fromJson(const Json& value);
};

}  // namespace verdane
