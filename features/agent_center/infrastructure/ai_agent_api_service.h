#pragma once
// The client of the service's agent endpoints under "/llm" and the course-chat
// endpoints under "/course-chat", for one account: every call carries
// "expectedUserId", so an answer can never be applied to another account.
// It checks the envelope itself; GETs go through ApiClient's read path (a
// recorded answer inside a cache-first read), writes through its write calls.
#include "core/json/json.h"
#include "features/agent_center/domain/ai_invocations.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class AiEventStream;
class ApiClient;
class DiagnosticStore;
struct HttpOptions;

class AiAgentApiService : public AiInvocations {
public:
    // Without `expectedUserId` the calls are bound to no account.
    AiAgentApiService(std::shared_ptr<ApiClient> client, std::shared_ptr<DiagnosticStore> diagnostics,
                      std::optional<QString> expectedUserId);

    const std::optional<QString>& expectedUserId() const { return expectedUserId_; }

    // Highest sortOrder first, then ascending agentId.
    QCoro::Task<QList<AiAgent>> listAgents(std::optional<QString> agentType = std::nullopt) const;
    // Falls back to the course-chat catalogue only when the agent path answers not found.
    QCoro::Task<AiAgent> getAgent(QString agentCode) const;
    // Empty on not found.
    QCoro::Task<QList<AiAgent>> listCourseAgents(std::optional<qint64> courseId = std::nullopt) const;
    QCoro::Task<AiPage<AiConversationSummary>> listConversations(qint64 page,
                                                                 std::optional<QString> agentType = std::nullopt) const;
    QCoro::Task<AiConversationDetail> getConversation(QString conversationId,
                                                      std::optional<qint64> beforeSequence = std::nullopt) const;
    // The title is trimmed and checked (1..100 UTF-16 units) before anything is sent.
    QCoro::Task<AiConversationSummary> updateConversation(QString conversationId, std::optional<QString> title,
                                                          std::optional<bool> archived) const;
    QCoro::Task<> deleteConversation(QString conversationId) const;
    QCoro::Task<AiInvocation> getInvocation(QString invocationId) const;
    QCoro::Task<AiInvocation> getInvocationByRequestId(QString requestId) const override;
    QCoro::Task<AiInvocationResult> getInvocationResultByRequestId(QString requestId) const override;
    QCoro::Task<AiBalanceOverview> getBillingOverview() const;
    // Every parameter is sent; one without a value as its bare name.
    QCoro::Task<Json> contextOptions(QString agentCode, QString module, std::optional<QString> cursor,
                                     std::optional<QString> query) const;
    // The quote must name the agent and the request id asked for.
    QCoro::Task<CourseChatQuote> quoteCourseChat(qint64 agentId, std::optional<QString> conversationId,
                                                 QString message, QString requestId) const;

    // The answer streams; nothing is sent before the stream's first next().
    std::shared_ptr<AiEventStream> streamChat(QString agentCode, std::optional<QList<AiContextReference>> references,
                                              std::optional<QString> conversationId, QString message,
                                              QString requestId) const;
    std::shared_ptr<AiEventStream> streamCourseChat(qint64 agentId, double maximumAcceptedCharge, QString quoteId,
                                                    QString requestId) const;
    std::shared_ptr<AiEventStream> streamInspiration(QString inspirationId, QString requestId,
                                                     qint64 version) const override;

private:
    HttpOptions ownedOptions() const;
    std::shared_ptr<AiEventStream> stream(QString path, Json body) const;

    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
    std::optional<QString> expectedUserId_;
};

// The envelope's data when its code (read leniently, missing = 500) is 200;
// else ServerException with the safe message, the code and the error code.
Json aiEnvelopeData(const Json& body);

}  // namespace verdane
