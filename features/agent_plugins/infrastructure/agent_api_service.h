#pragma once
// The client of the scenario agents: the AI draft of an action record from one
// sentence (one JSON answer) and the streamed analysis of one action. Both are
// paid; each is journalled under a client request id before it goes out, and
// an uncertain outcome (a broken connection, an unreadable answer, 409, 5xx)
// is settled by asking the invocation records for that id, never by sending
// it again under a new one. The analyses are kept on the device (one
// transaction) before their journal record goes.
#include "core/json/json.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"
#include "features/agent_plugins/domain/action_draft_response.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class AgentSseDecoder;
class AiInvocations;
class AiPendingScenarioRequestStore;
class ApiClient;
class AppDatabase;
class OneShotTimers;
class StorageService;
struct PendingAiScenarioRequest;

inline const QString kActionDraftScenario = QStringLiteral("action-record-draft");

// What a recovery of one request id found.
enum class ScenarioRecoveryState { recovered, running, failed, unavailable, absent, unreachable };
struct ScenarioRecovery {
    ScenarioRecoveryState state = ScenarioRecoveryState::unreachable;
    std::optional<AiInvocationResult> result;
    // The invocation last read (its charge tells whether a failure cost points).
    std::optional<AiInvocation> invocation;
};

class AgentTextStream;

class AgentApiService : public std::enable_shared_from_this<AgentApiService> {
public:
    // An empty user id and "guest" are both no user. Made with std::make_shared.
    AgentApiService(std::shared_ptr<ApiClient> client, std::shared_ptr<AppDatabase> database,
                    std::shared_ptr<StorageService> storage, QString userId, std::shared_ptr<OneShotTimers> timers);

    const std::optional<QString>& userId() const { return userId_; }

    QCoro::Task<ActionDraftResponse> generateActionDraft(QString sentence) const;
    // The analysis in pieces; the pieces joined are the whole text.
    std::shared_ptr<AgentTextStream> streamSingleActionAnalysis(QString actionId) const;

    // The cached text of a local id ("single_" + action id), or nothing.
    QCoro::Task<std::optional<QString>> getAnalysisContent(QString localId) const;
    // Stores the text as the only cached analysis of the local id, in one transaction.
    QCoro::Task<> saveSingleActionAnalysis(QString localId, QString text) const;
    // "user_<id>::<localId>", or "guest::<localId>" without a user.
    QString scopedLocalId(const QString& localId) const;

    // At most 8 looks, 800 ms apart while the request runs or its result is not ready.
    QCoro::Task<ScenarioRecovery> recoverScenarioResult(QString requestId) const;

private:
    friend class AgentTextStream;
    AiPendingScenarioRequestStore scenarioRequestStore() const;
    QCoro::Task<> pause() const;
    QCoro::Task<ActionDraftResponse> settleActionDraft(PendingAiScenarioRequest record) const;

    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<StorageService> storage_;
    std::optional<QString> userId_;
    std::shared_ptr<OneShotTimers> timers_;
    std::shared_ptr<AiInvocations> agents_;
};

// The text scenario's stream: recovery first when a record is open, then the
// request, with recovery when the stream breaks.
class AgentTextStream : public std::enable_shared_from_this<AgentTextStream> {
public:
    AgentTextStream(std::shared_ptr<const AgentApiService> service, QString actionId);
    ~AgentTextStream();
    // The next piece; nullopt at the normal end.
    QCoro::Task<std::optional<QString>> next();
    // Stops reading; the journal record stays.
    void cancel();

private:
    QCoro::Task<std::optional<QString>> start();
    QCoro::Task<std::optional<QString>> afterBreak(std::exception_ptr failure);
    QCoro::Task<> finish();
    QCoro::Task<> removeRecord();

    std::shared_ptr<const AgentApiService> service_;
    QString actionId_;
    QString scenarioKey_;
    QString requestId_;
    QString buffer_;
    std::unique_ptr<AgentSseDecoder> decoder_;
    std::optional<QString> pendingPiece_;
    bool started_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
};

}  // namespace verdane
