/*
 * Turns the service's JSON into the agent centre's value records and answers a few questions from
 * them, such as a conversation's page route or whether a text is too long. Each reader here first
 * passes its value through ai_json::map, so anything but an object reads as an object without
 * fields, and nested records go through their own type's fromJson. The course agent and the course
 * quote are checked on the raw fields first, and only then built with the same lenient readers.
 * The arithmetic on AiBillingPolicy is in ai_billing_preflight.cpp.
 */
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include "core/error/platform_errors.h"

#include <QUrl>

#include <cmath>

namespace verdane {

using ai_json::field;

namespace {

// A "/" inside an id becomes "%2F", so the id stays one path segment. The encoded bytes are plain
// ASCII, which makes fromLatin1 lossless.
QString pathComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Query-component encoding: a space becomes "+".
QString queryComponent(const QString& text) {
    // Spaces are exempted from the encoding so that they can be swapped afterwards. A literal "+"
    // is already "%2B" by then and cannot be confused with one: "a b+c" becomes "a b%2Bc", then
    // "a+b%2Bc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, " ")).replace(u' ', u'+');
}

[[noreturn]] void invalidQuote() { throw FormatException(QStringLiteral("Invalid course quote")); }

}  // namespace

AiBillingComponent AiBillingComponent::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    // A missing unit size reads as 1, so the price applies per single unit. A size of 0 is kept as
    // sent, and aiRequiredBalance leaves such a component out of its sum.
    return {.type = ai_json::string(field(object, "type")),
            .unitPrice = ai_json::number(field(object, "unitPrice")),
            .unitSize = ai_json::number(field(object, "unitSize"), 1)};
}

AiBillingPolicy AiBillingPolicy::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    AiBillingPolicy policy;
    for (const AiBillingComponent& component :
         aiListOf<AiBillingComponent>(field(object, "components"), AiBillingComponent::fromJson)) {
        policy.components.push_back(component);
    }
    // The object needs a named local: items() only refers to it, and iterating over items() of a
    // temporary would leave the loop with a dangling reference.
    const Json multipliers = ai_json::map(field(object, "vipMultipliers"));
    for (const auto& [key, factor] : multipliers.items()) {
        // An unreadable factor counts as 1, which leaves the price unchanged.
        policy.vipMultipliers.emplace_back(QString::fromStdString(key), ai_json::number(factor, 1));
    }
    policy.minimumCharge = ai_json::number(field(object, "minimumCharge"));
    // Stays empty when absent, which aiRequiredBalance takes as "no cap"; a default of 0 would cap
    // every charge at nothing.
    policy.maximumCharge = ai_json::nullableNumber(field(object, "maximumCharge"));
    policy.roundingScale = ai_json::integer(field(object, "roundingScale"), 2);
    policy.roundingMode = ai_json::string(field(object, "roundingMode"), QStringLiteral("CEILING"));
    return policy;
}

AiAgent AiAgent::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    const Json access = ai_json::map(field(object, "access"));
    // Refers into the local object, which lives until the return, so no copy is needed.
    const Json& policy = field(object, "billingPolicy");
    AiAgent agent;
    agent.agentId = ai_json::integer(field(object, "agentId"));
    agent.agentCode = ai_json::string(field(object, "agentCode"));
    agent.agentType = ai_json::string(field(object, "agentType"));
    agent.displayName = ai_json::string(field(object, "displayName"));
    agent.description = ai_json::nullableString(field(object, "description"));
    agent.iconKey = ai_json::nullableString(field(object, "iconKey"));
    agent.iconColor = ai_json::nullableString(field(object, "iconColor"));
    agent.iconEmoji = ai_json::nullableString(field(object, "iconEmoji"));
    agent.requiredVipLevel = ai_json::integer(field(object, "requiredVipLevel"));
    agent.maxConversationRounds = ai_json::nullableInt(field(object, "maxConversationRounds"));
    agent.maxInputCharacters = ai_json::nullableInt(field(object, "maxInputCharacters"));
    agent.inputCharacterCounting = ai_json::nullableString(field(object, "inputCharacterCounting"));
    agent.sortOrder = ai_json::integer(field(object, "sortOrder"));
    agent.billingPolicy = AiBillingPolicy::fromJson(policy);
    // A missing or empty policy still parses into one that isAlwaysFree() reports as free. This
    // flag lets a caller tell "no policy sent" from "costs nothing".
    agent.hasBillingPolicy = policy.is_object() && !policy.empty();
    agent.personalToolsEnabled = ai_json::flag(field(object, "personalToolsEnabled"));
    // Kept as raw JSON; maxSelectedSources() and selectableModules() interpret it on each call.
    agent.inspirationPolicy = ai_json::map(field(object, "inspirationPolicy"));
    agent.courseId = ai_json::nullableInt(field(object, "courseId"));
    agent.courseName = ai_json::nullableString(field(object, "courseName"));
    // The raw value decides: a present but unreadable course id still takes access from "access".
    agent.canChat = field(object, "courseId").is_null() || ai_json::flag(field(access, "canChat"));
    agent.reason = ai_json::nullableString(field(access, "reason"));
    agent.nextOpenAt = ai_json::dateTime(field(access, "nextOpenAt"));
    agent.closesAt = ai_json::dateTime(field(access, "closesAt"));
    return agent;
}

AiAgent AiAgent::fromCourseJson(const Json& value) {
    Json object = ai_json::map(value);
    // Numeric texts pass as ids here, since nullableInt reads both 12 and "12". With a course id
    // present, fromJson then takes canChat from "access", where a missing flag means false.
    if (!ai_json::nullableInt(field(object, "courseId")) || !ai_json::nullableInt(field(object, "agentId")) ||
        !field(object, "access").is_object()) {
        throw FormatException(QStringLiteral("Invalid course assistant metadata"));
    }
    // Copied rather than referenced, because the assignments below can add keys to the object the
    // reference would point into.
    const Json counting = field(object, "characterCounting");
    object["agentType"] = "CHAT";
    object["invocationMode"] = "STREAM";
    // The course answer names this field differently, so it is moved to the key fromJson reads. If
    // it was absent, null is stored and the agent ends up with no counting rule.
    object["inputCharacterCounting"] = counting;
    return fromJson(object);
}

int AiAgent::maxSelectedSources() const {
    const Json& limit = field(inspirationPolicy, "maxSelectedSources");
    // The lenient readers are bypassed on purpose of the type test: a text such as "50" or a real
    // such as 50.0 gives the default.
    if (limit.is_number_integer()) {
        const qint64 sources = limit.get<qint64>();
        // The range is tested in 64 bits before narrowing, so 4294967297 gives 20 instead of
        // wrapping to 1 as an int.
        if (sources >= 1 && sources <= 100) {
            return int(sources);
        }
    }
    return 20;
}

QStringList AiAgent::selectableModules() const {
    QStringList modules;
    const Json& list = field(inspirationPolicy, "selectableModules");
    if (list.is_array()) {
        for (const Json& element : list) {
            // Elements that are not texts are skipped one by one; the rest of the list is kept in
            // its order. A missing list gives an empty result.
            if (element.is_string()) {
                modules.append(QString::fromStdString(element.get<std::string>()));
            }
        }
    }
    return modules;
}

bool AiAgent::exceedsInputLimit(const QString& text) const {
    // Without a limit, or under a missing or different counting rule, no text is reported as too
    // long.
    if (inputCharacterCounting != QStringLiteral("UNICODE_CODE_POINTS") || !maxInputCharacters) {
        return false;
    }
    // toUcs4 joins surrogate pairs, so an emoji that takes two QChars counts once. A text exactly
    // at the limit is still accepted.
    return qint64(text.toUcs4().size()) > *maxInputCharacters;
}

AiBalanceOverview AiBalanceOverview::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    return {.balance = ai_json::number(field(object, "balance")),
            .reservedBalance = ai_json::number(field(object, "reservedBalance")),
            .availableBalance = ai_json::number(field(object, "availableBalance"))};
}

AiConversationSummary AiConversationSummary::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    return {.conversationId = ai_json::string(field(object, "conversationId")),
            .agentCode = ai_json::string(field(object, "agentCode")),
            .title = ai_json::string(field(object, "title")),
            .status = ai_json::string(field(object, "status")),
            .generationInProgress = ai_json::flag(field(object, "generationInProgress")),
            .updatedAt = ai_json::dateTime(field(object, "updatedAt")),
            .inspirationId = ai_json::nullableString(field(object, "inspirationId"))};
}

// An inspiration id takes precedence over the agent code. The conversation id is encoded by where
// it lands: "c 1" becomes "c%201" as a path segment but "c+1" in the query. For agent "a/b" the
// result is "/agent-center/agents/a%2Fb?conversation=c+1".
QString AiConversationSummary::location() const {
    if (inspirationId) {
        return QStringLiteral("/inspirations/") + pathComponent(*inspirationId) + QStringLiteral("/discussions/") +
               pathComponent(conversationId);
    }
    return QStringLiteral("/agent-center/agents/") + pathComponent(agentCode) + QStringLiteral("?conversation=") +
           queryComponent(conversationId);
}

AiMessage AiMessage::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    return {.messageId = ai_json::string(field(object, "messageId")),
            .role = ai_json::string(field(object, "role")),
            .content = ai_json::string(field(object, "content")),
            .createdAt = ai_json::dateTime(field(object, "createdAt")),
            .completedAt = ai_json::dateTime(field(object, "completedAt"))};
}

AiContextReference AiContextReference::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    return {.module = ai_json::string(field(object, "module")), .id = ai_json::string(field(object, "id"))};
}

// Both members are written as JSON strings, so an id the service sent as a number goes back as
// text.
Json AiContextReference::toJson() const { return Json{{"module", module.toStdString()}, {"id", id.toStdString()}}; }

AiConversationDetail AiConversationDetail::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    // A missing "conversation" yields a summary of defaults, with an empty conversation id, rather
    // than a failure.
    return {.conversation = AiConversationSummary::fromJson(field(object, "conversation")),
            .activeInvocationId = ai_json::nullableString(field(object, "activeInvocationId")),
            .messages = aiListOf<AiMessage>(field(object, "messages"), AiMessage::fromJson),
            .hasMoreMessages = ai_json::flag(field(object, "hasMoreMessages")),
            .nextBeforeSequence = ai_json::nullableInt(field(object, "nextBeforeSequence")),
            .contextReferences =
                aiListOf<AiContextReference>(field(object, "contextReferences"), AiContextReference::fromJson)};
}

AiInvocation AiInvocation::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    // The charge stays optional so that "no amount given" remains distinct from a charge of 0.
    return {.invocationId = ai_json::string(field(object, "invocationId")),
            .requestId = ai_json::string(field(object, "requestId")),
            .conversationId = ai_json::nullableString(field(object, "conversationId")),
            .agentCode = ai_json::string(field(object, "agentCode")),
            .status = ai_json::string(field(object, "status")),
            .resultAvailable = ai_json::flag(field(object, "resultAvailable")),
            .attemptCount = ai_json::integer(field(object, "attemptCount")),
            .chargedAmount = ai_json::nullableNumber(field(object, "chargedAmount")),
            .errorCode = ai_json::nullableString(field(object, "errorCode"))};
}

AiInvocationResult AiInvocationResult::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    // The output is kept as raw JSON; textOutput() and jsonOutput() decide later whether it
    // matches the content type.
    return {.contentType = ai_json::string(field(object, "contentType")), .output = field(object, "output")};
}

std::optional<QString> AiInvocationResult::textOutput() const {
    // Both the declared type and the actual JSON type must agree, so a "TEXT" result holding an
    // object gives nothing from either accessor. An empty text is still a result, not nullopt.
    if (contentType == QLatin1String("TEXT") && output.is_string()) {
        return QString::fromStdString(output.get<std::string>());
    }
    return std::nullopt;
}

std::optional<Json> AiInvocationResult::jsonOutput() const {
    // Only an object qualifies; a "JSON" result whose top level is an array or a plain value gives
    // nullopt.
    if (contentType == QLatin1String("JSON") && output.is_object()) {
        return output;
    }
    return std::nullopt;
}

// Runs every check before building the record, so a caller gets either a complete quote or an
// exception. The minimum charge serves only the checks and is not kept.
CourseChatQuote CourseChatQuote::fromJson(const Json& value) {
    const Json object = ai_json::map(value);
    const std::optional<double> maximum = ai_json::nullableNumber(field(object, "maximumCharge"));
    const std::optional<double> minimum = ai_json::nullableNumber(field(object, "minimumCharge"));
    const std::optional<double> available = ai_json::nullableNumber(field(object, "availableBalance"));
    // The presence tests must precede the dereferences. The finiteness tests matter because a text
    // such as "nan" parses as a number, and NaN would slip through the comparisons below, which
    // are false for it.
    if (!maximum || !minimum || !available || !std::isfinite(*maximum) || !std::isfinite(*minimum) ||
        !std::isfinite(*available)) {
        invalidQuote();
    }
    // Tested on the raw value, since flag() would quietly turn a missing or mistyped answer into
    // false.
    if (!field(object, "sufficientBalance").is_boolean()) {
        invalidQuote();
    }
    // Equal bounds are accepted, as is a minimum of 0. Together the two conditions also guarantee
    // that the maximum is not negative.
    if (*maximum < *minimum || *minimum < 0) {
        invalidQuote();
    }
    const std::optional<QDateTime> expiresAt = ai_json::dateTime(field(object, "expiresAt"));
    if (!expiresAt) {
        invalidQuote();
    }
    const QString quoteId = ai_json::string(field(object, "quoteId"));
    const QString requestId = ai_json::string(field(object, "requestId"));
    if (quoteId.isEmpty() || requestId.isEmpty()) {
        invalidQuote();
    }
    // integer() would report an unreadable id as 0, so readability is tested separately before it
    // is used below.
    if (!ai_json::nullableInt(field(object, "agentId"))) {
        invalidQuote();
    }
    const Json& state = field(object, "state");
    // Compared as JSON, so only these exact, case-sensitive texts pass; a null or a number differs
    // from all three.
    if (state != "PENDING" && state != "EXPIRED" && state != "ACCEPTED") {
        invalidQuote();
    }
    return {.quoteId = quoteId,
            .requestId = requestId,
            .state = ai_json::string(state),
            .agentId = ai_json::integer(field(object, "agentId")),
            .maximumCharge = *maximum,
            .availableBalance = *available,
            .sufficientBalance = ai_json::flag(field(object, "sufficientBalance")),
            .expiresAt = *expiresAt};
}

}  // namespace verdane
