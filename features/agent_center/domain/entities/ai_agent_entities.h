#pragma once
// The value records of the agent centre, read leniently from the service's
// answers, stream events and journal entries: every field passes through a
// reader of ai_json_readers.h. Only AiAgent::fromCourseJson and
// CourseChatQuote::fromJson validate, and fail with FormatException.
#include "core/json/json.h"
#include "features/agent_center/domain/entities/ai_json_readers.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace verdane {

struct AiBillingComponent {
    // "CALL", "NEW_CONVERSATION", "FOLLOW_UP", "INPUT_TOKEN", "OUTPUT_TOKEN", "IMAGE" or another type.
    QString type;
    double unitPrice = 0;
    double unitSize = 1;

    static AiBillingComponent fromJson(const Json& value);
};

struct AiBillingPolicy {
    std::vector<AiBillingComponent> components;
    // Level text ("0", "2", "default") -> factor, in the answer's order.
    std::vector<std::pair<QString, double>> vipMultipliers;
    double minimumCharge = 0;
    std::optional<double> maximumCharge;
    qint64 roundingScale = 2;
    QString roundingMode = QStringLiteral("CEILING");

    static AiBillingPolicy fromJson(const Json& value);

    // The factor of the largest level key not above `level`; else "default"; else 1.
    double multiplierForVipLevel(qint64 level) const;
    // No component costs anything and there is no minimum charge.
    bool isAlwaysFree() const;
};

struct AiAgent {
    qint64 agentId = 0;
    QString agentCode;
    // "CHAT", "INSPIRATION" or "SCENARIO".
    QString agentType;
    QString displayName;
    std::optional<QString> description;
    std::optional<QString> iconKey;
    std::optional<QString> iconColor;
    std::optional<QString> iconEmoji;
    qint64 requiredVipLevel = 0;
    std::optional<qint64> maxConversationRounds;
    std::optional<qint64> maxInputCharacters;
    std::optional<QString> inputCharacterCounting;
    qint64 sortOrder = 0;
    AiBillingPolicy billingPolicy;
    bool hasBillingPolicy = false;
    bool personalToolsEnabled = false;
    Json inspirationPolicy = Json::object();
    std::optional<qint64> courseId;
    std::optional<QString> courseName;
    bool canChat = true;
    std::optional<QString> reason;
    std::optional<QDateTime> nextOpenAt;
    std::optional<QDateTime> closesAt;

    static AiAgent fromJson(const Json& value);
    // A course agent of the course-chat catalogue: a chat agent with its course.
    // FormatException "Invalid course assistant metadata" without a readable
    // "courseId" and "agentId" and an "access" object.
    static AiAgent fromCourseJson(const Json& value);

    bool isInspirationAssistant() const { return agentType == QLatin1String("INSPIRATION"); }
    // "maxSelectedSources" of the policy when it is a JSON integer of 1..100, else 20.
    int maxSelectedSources() const;
    QStringList selectableModules() const;
    // More code points than the limit, under "UNICODE_CODE_POINTS" counting only.
    bool exceedsInputLimit(const QString& text) const;
};

struct AiBalanceOverview {
    double balance = 0;
    double reservedBalance = 0;
    double availableBalance = 0;

    static AiBalanceOverview fromJson(const Json& value);
};

template <typename T>
struct AiPage {
    QList<T> content;
    bool last = true;

    static AiPage fromJson(const Json& value, const std::function<T(const Json&)>& item);
};

struct AiConversationSummary {
    QString conversationId;
    QString agentCode;
    QString title;
    QString status;
    bool generationInProgress = false;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> inspirationId;

    static AiConversationSummary fromJson(const Json& value);
    bool isArchived() const { return status == QLatin1String("ARCHIVED"); }
    // The page route of the conversation: the agent's chat, or the inspiration's discussion.
    QString location() const;
};

struct AiMessage {
    QString messageId;
    // "USER" or "ASSISTANT".
    QString role;
    QString content;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> completedAt;

    static AiMessage fromJson(const Json& value);
};

struct AiContextReference {
    QString module;
    QString id;

    static AiContextReference fromJson(const Json& value);
    Json toJson() const;
    bool operator==(const AiContextReference&) const = default;
    friend size_t qHash(const AiContextReference& reference, size_t seed = 0) {
        return qHashMulti(seed, reference.module, reference.id);
    }
};

struct AiConversationDetail {
    AiConversationSummary conversation;
    std::optional<QString> activeInvocationId;
    QList<AiMessage> messages;
    bool hasMoreMessages = false;
    std::optional<qint64> nextBeforeSequence;
    QList<AiContextReference> contextReferences;

    static AiConversationDetail fromJson(const Json& value);
};

struct AiInvocation {
    QString invocationId;
    QString requestId;
    std::optional<QString> conversationId;
    QString agentCode;
    // "RUNNING", "SUCCEEDED", "FAILED" or a status not yet known.
    QString status;
    bool resultAvailable = false;
    qint64 attemptCount = 0;
    std::optional<double> chargedAmount;
    std::optional<QString> errorCode;

    static AiInvocation fromJson(const Json& value);
    bool isRunning() const { return status == QLatin1String("RUNNING"); }
    bool isSucceeded() const { return status == QLatin1String("SUCCEEDED"); }
};

struct AiInvocationResult {
    // "TEXT" or "JSON".
    QString contentType;
    Json output;

    static AiInvocationResult fromJson(const Json& value);
    std::optional<QString> textOutput() const;
    std::optional<Json> jsonOutput() const;
};

struct CourseChatQuote {
    QString quoteId;
    QString requestId;
    // "PENDING", "EXPIRED" or "ACCEPTED".
    QString state;
    qint64 agentId = 0;
    double maximumCharge = 0;
    double availableBalance = 0;
    bool sufficientBalance = false;
    QDateTime expiresAt;

    // FormatException "Invalid course quote" at the first check that fails.
    static CourseChatQuote fromJson(const Json& value);
};

// The items of a list field: an absent or non-list value gives none.
template <typename T>
QList<T> aiListOf(const Json& value, const std::function<T(const Json&)>& item) {
    QList<T> items;
    if (value.is_array()) {
        for (const Json& element : value) {
            items.append(item(element));
        }
    }
    return items;
}

template <typename T>
AiPage<T> AiPage<T>::fromJson(const Json& value, const std::function<T(const Json&)>& item) {
    AiPage page;
    page.content = aiListOf<T>(ai_json::field(value, "content"), item);
    page.last = ai_json::flag(ai_json::field(value, "last"), true);
    return page;
}

}  // namespace verdane
