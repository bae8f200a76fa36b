/*
 * Sends requests for agents, conversations, invocations, billing and quotes, and opens the event
 * streams for chats and inspirations. A plain call builds its path and parameters, adds the
 * expected user through ownedOptions, waits for the response, unwraps it with aiEnvelopeData and
 * hands the data to an entity's reader. Failures reach the caller as exceptions from the awaited
 * task, except that two agent lookups treat not found as a normal outcome. The stream methods do
 * not wait: they pack path and body into an AiEventStream and return it. For a course chat,
 * quoteCourseChat comes first, since streamCourseChat needs a quote id.
 */
#include "features/agent_center/infrastructure/ai_agent_api_service.h"

#include "core/error/app_exceptions.h"
#include "core/json/json_text.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/request_extra.h"
#include "features/agent_center/domain/entities/ai_json_readers.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "core/network/ai_stream/ai_stream_failure.h"

#include <algorithm>

namespace verdane {
namespace {

// Also true for a response whose envelope carries code 404, because aiEnvelopeData puts that code
// into the exception.
bool isNotFound(const ServerException& failure) { return failure.code() == 404; }

// The reader is passed in because the two catalogues describe an agent in different JSON shapes.
// The elements keep the server's order, and an exception from the reader for one element fails the
// whole list.
QList<AiAgent> agentList(const Json& data, const char* invalid, AiAgent (*read)(const Json&)) {
    if (!data.is_array()) {
        throw ServerException(QString::fromUtf8(invalid));
    }
    QList<AiAgent> agents;
    for (const Json& element : data) {
        agents.append(read(element));
    }
    return agents;
}

}  // namespace

// The envelope's own code decides, so a response that arrived normally can still throw here. With
// {"code": 200, "data": [1]} the result is [1]; with {"code": 404} the exception carries 404,
// which isNotFound then recognises.
Json aiEnvelopeData(const Json& body) {
    if (!body.is_object()) {
        throw ServerException(QStringLiteral("服务器响应格式无效"));
    }
    const qint64 code = ai_json::integer(ai_json::field(body, "code"), 500);
    if (code == 200) {
        return ai_json::field(body, "data");
    }
    const Json& errorCode = ai_json::field(body, "errorCode");
    throw ServerException(aiSafeMessage(ai_json::field(body, "message")),
                          {.code = int(code),
                           .errorCode = errorCode.is_null() ? std::nullopt : std::optional(json::textForm(errorCode))});
}

AiAgentApiService::AiAgentApiService(std::shared_ptr<ApiClient> client, std::shared_ptr<DiagnosticStore> diagnostics,
                                     std::optional<QString> expectedUserId)
    : client_(std::move(client)), diagnostics_(std::move(diagnostics)), expectedUserId_(std::move(expectedUserId)) {}

// Without an expected user the extra entry is left out altogether, not sent empty. The streams do
// not use these options; they get the user id through their constructor.
HttpOptions AiAgentApiService::ownedOptions() const {
    HttpOptions options;
    if (expectedUserId_) {
        options.extra.insert(requestExtra::expectedUserId, *expectedUserId_);
    }
    return options;
}

QCoro::Task<QList<AiAgent>> AiAgentApiService::listAgents(std::optional<QString> agentType) const {
    QueryParameters query;
    if (agentType) {
        query.append({QStringLiteral("agentType"), *agentType});
    }
    // The local shared pointer keeps the client alive while the coroutine is suspended, even if
    // this service is destroyed meanwhile. The other calls below do the same.
    const auto client = client_;
    auto reading = client->get(QStringLiteral("/llm/agents"), query, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    QList<AiAgent> agents = agentList(aiEnvelopeData(response.json()), "智能体列表数据无效", AiAgent::fromJson);
    // Sort orders 5, 10, 5 with agent ids 8, 1, 3 come out as ids 1, 3, 8. Agents equal in both
    // values keep the server's order.
    std::stable_sort(agents.begin(), agents.end(), [](const AiAgent& a, const AiAgent& b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder > b.sortOrder : a.agentId < b.agentId;
    });
    co_return agents;
}

QCoro::Task<AiAgent> AiAgentApiService::getAgent(QString agentCode) const {
    const auto client = client_;
    // Options and path segment are built before the first wait, so the fallback request, which
    // runs after it, needs no member of the service.
    const HttpOptions options = ownedOptions();
    const QString segment = apiPathSegment(agentCode);
    std::optional<HttpResponse> response;
    try {
        auto reading = client->get(QStringLiteral("/llm/agents/") + segment, {}, options);
        response = co_await std::move(reading);
        // Unwrapping happens inside the try so that an envelope with code 404 leads to the
        // fallback as well, not just a not-found failure of the request itself.
        co_return AiAgent::fromJson(aiEnvelopeData(response->json()));
    } catch (const ServerException& failure) {
        // Any other server failure is passed on; falling back on it would hide the real error
        // behind the second answer.
        if (!isNotFound(failure)) {
            throw;
        }
    }
    // This request stands after the handler because C++ does not allow co_await inside a catch
    // block. It is reached only on not found, and its own failure, not found included, goes to the
    // caller.
    auto fallback = client->get(QStringLiteral("/course-chat/agents/by-code/") + segment, {}, options);
    const HttpResponse course = co_await std::move(fallback);
    co_return AiAgent::fromCourseJson(aiEnvelopeData(course.json()));
}

// Without a course id the parameter is left out and the request is not narrowed to a course.
QCoro::Task<QList<AiAgent>> AiAgentApiService::listCourseAgents(std::optional<qint64> courseId) const {
    QueryParameters query;
    if (courseId) {
        query.append({QStringLiteral("courseId"), QString::number(*courseId)});
    }
    const auto client = client_;
    std::optional<Json> data;
    try {
        auto reading = client->get(QStringLiteral("/course-chat/agents"), query, ownedOptions());
        const HttpResponse response = co_await std::move(reading);
        // The data is carried out of the try, so only the request and its envelope can turn into
        // an empty list. A malformed list is reported by agentList below, outside the handler.
        data = aiEnvelopeData(response.json());
    } catch (const ServerException& failure) {
        if (!isNotFound(failure)) {
            throw;
        }
        co_return QList<AiAgent>{};
    }
    co_return agentList(*data, "课程助手列表数据无效", AiAgent::fromCourseJson);
}

// The page size is fixed at 20, and the page number is sent as given, without a range check.
QCoro::Task<AiPage<AiConversationSummary>> AiAgentApiService::listConversations(
    qint64 page, std::optional<QString> agentType) const {
    QueryParameters query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QStringLiteral("20")}};
    if (agentType) {
        query.append({QStringLiteral("agentType"), *agentType});
    }
    const auto client = client_;
    auto reading = client->get(QStringLiteral("/llm/conversations"), query, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    co_return AiPage<AiConversationSummary>::fromJson(aiEnvelopeData(response.json()),
                                                      AiConversationSummary::fromJson);
}

QCoro::Task<AiConversationDetail> AiAgentApiService::getConversation(QString conversationId,
                                                                     std::optional<qint64> beforeSequence) const {
    // beforeSequence is sent only when given, while size is fixed at 200 for each request.
    QueryParameters query;
    if (beforeSequence) {
        query.append({QStringLiteral("beforeSequence"), QString::number(*beforeSequence)});
    }
    query.append({QStringLiteral("size"), QStringLiteral("200")});
    const auto client = client_;
    auto reading =
        client->get(QStringLiteral("/llm/conversations/") + apiPathSegment(conversationId), query, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    co_return AiConversationDetail::fromJson(aiEnvelopeData(response.json()));
}

QCoro::Task<AiConversationSummary> AiAgentApiService::updateConversation(QString conversationId,
                                                                         std::optional<QString> title,
                                                                         std::optional<bool> archived) const {
    // Only the given fields enter the body; an absent one is left out, not sent as null. Both
    // checks on the title throw inside the coroutine, so the caller sees them when it awaits the
    // task.
    Json body = Json::object();
    if (title) {
        // Trimming comes before measuring, so surrounding spaces neither save an empty title nor
        // count against the limit: "  Plan " is sent as "Plan", with length 4. Exactly 100 passes
        // and 101 is refused. A character outside the basic plane, such as most emoji, counts as
        // two.
        const QString trimmed = title->trimmed();
        if (trimmed.isEmpty()) {
            throw ValidationException(QStringLiteral("会话名称不能为空"));
        }
        if (trimmed.size() > 100) {
            throw ValidationException(QStringLiteral("会话名称不能超过100个字符"));
        }
        body["title"] = trimmed.toStdString();
    }
    if (archived) {
        body["archived"] = *archived;
    }
    const auto client = client_;
    auto writing =
        client->patch(QStringLiteral("/llm/conversations/") + apiPathSegment(conversationId), body, ownedOptions());
    const HttpResponse response = co_await std::move(writing);
    co_return AiConversationSummary::fromJson(aiEnvelopeData(response.json()));
}

QCoro::Task<> AiAgentApiService::deleteConversation(QString conversationId) const {
    const auto client = client_;
    auto deleting =
        client->deleteRequest(QStringLiteral("/llm/conversations/") + apiPathSegment(conversationId), ownedOptions());
    const HttpResponse response = co_await std::move(deleting);
    // The data is not needed, but the call is: it throws when the envelope reports a failed
    // deletion, which would otherwise look like success.
    aiEnvelopeData(response.json());
}

QCoro::Task<AiInvocation> AiAgentApiService::getInvocation(QString invocationId) const {
    const auto client = client_;
    auto reading = client->get(QStringLiteral("/llm/invocations/") + apiPathSegment(invocationId), {}, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    co_return AiInvocation::fromJson(aiEnvelopeData(response.json()));
}

// Looks the invocation up by the id the client chose for its request, so it works even when no
// invocation id was ever received. The id travels as a query parameter, not as a path segment.
QCoro::Task<AiInvocation> AiAgentApiService::getInvocationByRequestId(QString requestId) const {
    const auto client = client_;
    auto reading = client->get(QStringLiteral("/llm/invocations/by-request-id"),
                               {{QStringLiteral("requestId"), requestId}}, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    co_return AiInvocation::fromJson(aiEnvelopeData(response.json()));
}

QCoro::Task<AiInvocationResult> AiAgentApiService::getInvocationResultByRequestId(QString requestId) const {
    const auto client = client_;
    auto reading = client->get(QStringLiteral("/llm/invocations/by-request-id/result"),
                               {{QStringLiteral("requestId"), requestId}}, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    co_return AiInvocationResult::fromJson(aiEnvelopeData(response.json()));
}

QCoro::Task<AiBalanceOverview> AiAgentApiService::getBillingOverview() const {
    const auto client = client_;
    auto reading = client->get(QStringLiteral("/llm/billing/overview"), {}, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    co_return AiBalanceOverview::fromJson(aiEnvelopeData(response.json()));
}

// Returns the data as raw JSON, so reading its fields is left to the caller; the only promise made
// here is that it is an object.
QCoro::Task<Json> AiAgentApiService::contextOptions(QString agentCode, QString module, std::optional<QString> cursor,
                                                    std::optional<QString> query) const {
    // A parameter without a value goes out as its bare name: an empty text counts as none, since
    // the encoder writes a bare name only for a null text.
    const auto bare = [](const std::optional<QString>& value) {
        return value && !value->isEmpty() ? *value : QString();
    };
    const QueryParameters parameters{{QStringLiteral("module"), module},
                                     {QStringLiteral("after"), bare(cursor)},
                                     {QStringLiteral("query"), bare(query)}};
    const auto client = client_;
    auto reading = client->get(QStringLiteral("/llm/agents/") + apiPathSegment(agentCode) +
                                   QStringLiteral("/context-options"),
                               parameters, ownedOptions());
    const HttpResponse response = co_await std::move(reading);
    const Json data = aiEnvelopeData(response.json());
    if (!data.is_object()) {
        throw ServerException(QStringLiteral("服务器响应格式无效"));
    }
    co_return data;
}

// The conversation id is left out of the body when absent. The request id given here is the one
// the returned quote is checked against.
QCoro::Task<CourseChatQuote> AiAgentApiService::quoteCourseChat(qint64 agentId, std::optional<QString> conversationId,
                                                                QString message, QString requestId) const {
    Json body{{"requestId", requestId.toStdString()}, {"message", message.toStdString()}};
    if (conversationId) {
        body["conversationId"] = conversationId->toStdString();
    }
    const auto client = client_;
    auto writing = client->post(QStringLiteral("/course-chat/agents/") + QString::number(agentId) +
                                    QStringLiteral("/quotes"),
                                body, ownedOptions());
    const HttpResponse response = co_await std::move(writing);
    CourseChatQuote quote = CourseChatQuote::fromJson(aiEnvelopeData(response.json()));
    // A quote for agent 8 in answer to a question about agent 7 is refused, as is one with another
    // request id. Otherwise the caller could accept a charge that belongs to a different request.
    if (quote.agentId != agentId || quote.requestId != requestId) {
        throw ServerException(QStringLiteral("费用确认与原请求不一致"));
    }
    co_return quote;
}

// Goes to the HTTP client directly and not through ApiClient's own calls, so ownedOptions plays no
// part and the expected user has to be handed over here.
std::shared_ptr<AiEventStream> AiAgentApiService::stream(QString path, Json body) const {
    return std::make_shared<AiEventStream>(client_->httpClient(), diagnostics_, std::move(path), std::move(body),
                                           expectedUserId_);
}

std::shared_ptr<AiEventStream> AiAgentApiService::streamChat(QString agentCode,
                                                             std::optional<QList<AiContextReference>> references,
                                                             std::optional<QString> conversationId, QString message,
                                                             QString requestId) const {
    Json body = Json::object();
    // No references leaves the key out, while an empty list is sent as [].
    if (references) {
        Json list = Json::array();
        for (const AiContextReference& reference : *references) {
            list.push_back(reference.toJson());
        }
        body["contextReferences"] = std::move(list);
    }
    body["requestId"] = requestId.toStdString();
    if (conversationId) {
        body["conversationId"] = conversationId->toStdString();
    }
    body["message"] = message.toStdString();
    return stream(QStringLiteral("/llm/agents/") + apiPathSegment(agentCode) + QStringLiteral("/chat/stream"),
                  std::move(body));
}

// The body carries no message text: the message went out with quoteCourseChat, and here the quote
// id stands for it. The maximum charge is sent as given, without a check.
std::shared_ptr<AiEventStream> AiAgentApiService::streamCourseChat(qint64 agentId, double maximumAcceptedCharge,
                                                                   QString quoteId, QString requestId) const {
    Json body{{"quoteId", quoteId.toStdString()},
              {"requestId", requestId.toStdString()},
              {"maximumAcceptedCharge", maximumAcceptedCharge}};
    return stream(QStringLiteral("/course-chat/agents/") + QString::number(agentId) + QStringLiteral("/chat/stream"),
                  std::move(body));
}

// The version goes out as a JSON number next to the request id.
std::shared_ptr<AiEventStream> AiAgentApiService::streamInspiration(QString inspirationId, QString requestId,
                                                                    qint64 version) const {
    Json body{{"requestId", requestId.toStdString()}, {"version", version}};
    return stream(QStringLiteral("/inspirations/") + apiPathSegment(inspirationId) +
                      QStringLiteral("/analysis/stream"),
                  std::move(body));
}

}  // namespace verdane
