#pragma once
// The journal records of AI requests whose outcome is not yet known: a chat
// request (with the course quote it was accepted under) and a scenario
// request. The chat record's reader is lenient; the journal checks more.
#include "core/json/json.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace verdane {

// ISO-8601 in UTC with milliseconds and "Z".
QString pendingRequestTimeText(const QDateTime& time);
// A parsed ISO-8601 time, or nothing.
std::optional<QDateTime> pendingRequestTime(const Json& value);

struct PendingAiChatRequest {
    QString requestId;
    QString agentCode;
    // Exactly as sent, never trimmed.
    QString message;
    std::optional<QString> conversationId;
    std::optional<QString> invocationId;
    QDateTime createdAt;
    std::optional<QList<AiContextReference>> contextReferences;
    std::optional<qint64> courseAgentId;
    std::optional<QString> courseQuoteId;
    std::optional<double> maximumAcceptedCharge;

    // Given values replace the old ones; absent ones keep them.
    PendingAiChatRequest copyWith(std::optional<QString> conversationId, std::optional<QString> invocationId) const;
    bool hasCourseFields() const { return courseAgentId || courseQuoteId || maximumAcceptedCharge; }
    // All three course fields present and sound, or none of them.
    bool courseFieldsConsistent() const;

    Json toJson() const;
    // Lenient; a course field of another JSON type fails with FormatException.
    static PendingAiChatRequest fromJson(const Json& value);
};

struct PendingAiScenarioRequest {
    QString requestId;
    QString scenarioKey;
    std::optional<QString> input;
    QDateTime createdAt;
    // The API base address the request was sent to; none for records of earlier versions.
    std::optional<QString> apiBase;

    Json toJson() const;
    static PendingAiScenarioRequest fromJson(const Json& value);
};

}  // namespace verdane
