/*
 * Turns the records of unfinished AI requests into JSON and back. Writing turns times into UTC
 * text and treats absent values in two ways: some keys are written as null, others are left out.
 * Reading goes through a copied JSON map and fills gaps with fallbacks, but a course field of the
 * wrong JSON type stops it. Whether the course values make sense together is a separate question,
 * answered by courseFieldsConsistent, which a caller has to ask after fromJson.
 */
#include "features/agent_center/domain/entities/pending_ai_requests.h"

#include "core/error/platform_errors.h"
#include "core/json/json_text.h"

#include <cmath>

namespace verdane {
namespace {

// Stands in for a createdAt that is missing or does not parse, so such a record counts as the
// oldest when sorted newest first.
const QDateTime& epoch() {
    static const QDateTime start = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return start;
}

Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// Only null means absent. A number is turned into its text instead of being refused, and an empty
// string stays a present value.
std::optional<QString> textOrNothing(const Json& value) {
    return value.is_null() ? std::nullopt : std::optional(json::textForm(value));
}

}  // namespace

QString pendingRequestTimeText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// The plain ISO form is tried only if the form with milliseconds fails. A value that is not a JSON
// string, such as a number of milliseconds, gives nothing.
std::optional<QDateTime> pendingRequestTime(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(value.get<std::string>());
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// Because an absent argument keeps the old value, this cannot clear a conversation or invocation
// id once it is set.
PendingAiChatRequest PendingAiChatRequest::copyWith(std::optional<QString> conversation,
                                                    std::optional<QString> invocation) const {
    PendingAiChatRequest copy = *this;
    if (conversation) {
        copy.conversationId = std::move(conversation);
    }
    if (invocation) {
        copy.invocationId = std::move(invocation);
    }
    return copy;
}

bool PendingAiChatRequest::courseFieldsConsistent() const {
    if (!hasCourseFields()) {
        return true;
    }
    // Each optional is tested before it is dereferenced, so the order matters. Agent 7 with quote
    // "q" and charge 0 passes; agent 7 alone, agent 0, an empty quote or a NaN charge does not.
    return courseAgentId && *courseAgentId >= 1 && courseQuoteId && !courseQuoteId->isEmpty() &&
           maximumAcceptedCharge && std::isfinite(*maximumAcceptedCharge) && *maximumAcceptedCharge >= 0;
}

Json PendingAiChatRequest::toJson() const {
    Json object{{"requestId", requestId.toStdString()},
                {"agentCode", agentCode.toStdString()},
                {"message", message.toStdString()},
                {"conversationId", optionalText(conversationId)},
                {"invocationId", optionalText(invocationId)},
                {"createdAt", pendingRequestTimeText(createdAt).toStdString()}};
    // An absent list leaves the key out while an empty one writes [], so the two stay distinct
    // when read back.
    if (contextReferences) {
        Json list = Json::array();
        for (const AiContextReference& reference : *contextReferences) {
            list.push_back(reference.toJson());
        }
        object["contextReferences"] = std::move(list);
    }
    if (courseAgentId) {
        object["courseAgentId"] = *courseAgentId;
    }
    if (courseQuoteId) {
        object["courseQuoteId"] = courseQuoteId->toStdString();
    }
    if (maximumAcceptedCharge) {
        object["maximumAcceptedCharge"] = *maximumAcceptedCharge;
    }
    return object;
}

PendingAiChatRequest PendingAiChatRequest::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    const auto at = [&object](const char* key) -> const Json& { return ai_json::field(object, key); };
    PendingAiChatRequest request;
    request.requestId = ai_json::string(at("requestId"));
    request.agentCode = ai_json::string(at("agentCode"));
    request.message = ai_json::string(at("message"));
    request.conversationId = textOrNothing(at("conversationId"));
    request.invocationId = textOrNothing(at("invocationId"));
    request.createdAt = pendingRequestTime(at("createdAt")).value_or(epoch());
    if (at("contextReferences").is_array()) {
        request.contextReferences = aiListOf<AiContextReference>(at("contextReferences"), AiContextReference::fromJson);
    }
    const Json& agent = at("courseAgentId");
    const Json& quote = at("courseQuoteId");
    const Json& charge = at("maximumAcceptedCharge");
    // The types are checked before the get calls below, which would otherwise turn a real number
    // into an integer silently. An agent id of 3.0 is refused, while a charge may be 3 or 3.5.
    // Ranges are not looked at here.
    if ((!agent.is_null() && !agent.is_number_integer()) || (!quote.is_null() && !quote.is_string()) ||
        (!charge.is_null() && !charge.is_number())) {
        throw FormatException(QStringLiteral("课程费用确认不完整；原文件已保留"));
    }
    if (!agent.is_null()) {
        request.courseAgentId = agent.get<qint64>();
    }
    if (!quote.is_null()) {
        request.courseQuoteId = QString::fromStdString(quote.get<std::string>());
    }
    if (!charge.is_null()) {
        request.maximumAcceptedCharge = charge.get<double>();
    }
    return request;
}

// A missing input is written as null, but a missing apiBase leaves its key out.
Json PendingAiScenarioRequest::toJson() const {
    Json object{{"requestId", requestId.toStdString()},
                {"scenarioKey", scenarioKey.toStdString()},
                {"input", optionalText(input)},
                {"createdAt", pendingRequestTimeText(createdAt).toStdString()}};
    if (apiBase) {
        object["apiBase"] = apiBase->toStdString();
    }
    return object;
}

PendingAiScenarioRequest PendingAiScenarioRequest::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    const Json& input = ai_json::field(object, "input");
    return {.requestId = ai_json::string(ai_json::field(object, "requestId")),
            .scenarioKey = ai_json::string(ai_json::field(object, "scenarioKey")),
            .input = input.is_string() ? std::optional(QString::fromStdString(input.get<std::string>())) : std::nullopt,
            .createdAt = pendingRequestTime(ai_json::field(object, "createdAt")).value_or(epoch()),
            .apiBase = ai_json::nullableString(ai_json::field(object, "apiBase"))};
}

}  // namespace verdane
