/*
 * Requests action drafts and analyses from the AI service, and keeps finished analyses in the
 * local database. A draft request is journaled under a request id before it is sent. When its
 * answer is lost or unclear, the outcome is looked up by that id instead of being requested anew.
 * The journal entry goes once the outcome is known and stays while it is open, so the next call
 * with the same sentence picks it up. Analyses are stored under an id that includes the account.
 */
#include "features/agent_plugins/infrastructure/agent_api_service.h"

#include "core/database/app_database.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/json/json_text.h"
#include "core/network/api/api_client.h"
#include "core/network/api/request_extra.h"
#include "core/utils/timer_wait.h"
#include "features/agent_center/domain/entities/ai_json_readers.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/domain/ai_invocations.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "features/agent_plugins/infrastructure/ai_pending_scenario_request_store.h"
#include "features/agent_plugins/infrastructure/agent_sse_decoder.h"

#include <QUuid>

namespace verdane {
namespace {

constexpr int kRecoveryAttempts = 8;
constexpr std::chrono::milliseconds kRecoveryPause{800};

const QString kDraftStillRunning =
    QStringLiteral("原请求仍在生成，请稍后再次点击 AI 辅助填写；届时会自动恢复且不会重复扣费。");
const QString kDraftNoStoredResult = QStringLiteral("原请求已成功，但服务端没有保存可恢复草稿。请联系管理员核查。");
const QString kAnalysisNoStoredResult =
    QStringLiteral("原请求已成功，但服务端没有可恢复结果。该请求不会自动重新生成，请联系管理员核查。");
const QString kDraftFailed = QStringLiteral("AI 辅助填写失败，请重试");

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The failure of an earlier request: "not charged" only when the service charged nothing.
QString failedRequestText(const ScenarioRecovery& recovery) {
    // A missing invocation or amount is treated like an amount of 0.
    const std::optional<double> charged = recovery.invocation ? recovery.invocation->chargedAmount : std::nullopt;
    if (!charged || *charged == 0) {
        return QStringLiteral("原请求生成失败且未扣费，可以重新尝试。");
    }
    return QStringLiteral("原请求生成失败，可以重新尝试。");
}

bool scenarioStatusAccepted(int status) { return aiStreamStatusAccepted(status); }

// The message of an error body, when it is an object holding "message".
std::optional<QString> messageFromApiBody(const Json& body) {
    // Null counts as no message, so that the text "null" does not reach the user.
    if (!body.is_object() || !body.contains("message") || body["message"].is_null()) {
        return std::nullopt;
    }
    return json::textForm(body["message"]);
}

// Missing output and output of the wrong shape both end in a BusinessException. Callers run this
// before they remove the journal entry, so a draft that fails here leaves its entry in place.
ActionDraftResponse validatedActionDraft(const ScenarioRecovery& recovery) {
    const std::optional<Json> output = recovery.result ? recovery.result->jsonOutput() : std::nullopt;
    if (!output) {
        throw BusinessException(QStringLiteral("服务端恢复的行为草稿格式不正确。"));
    }
    try {
        return ActionDraftResponse::fromJson(*output);
    } catch (const std::exception&) {
        throw BusinessException(QStringLiteral("服务端恢复的行为草稿未通过客户端校验。"));
    }
}

}  // namespace

// An empty user id and "guest" both become an absent one; the request store, the local ids and the
// request options go by that.
AgentApiService::AgentApiService(std::shared_ptr<ApiClient> client, std::shared_ptr<AppDatabase> database,
                                 std::shared_ptr<StorageService> storage, QString userId,
                                 std::shared_ptr<OneShotTimers> timers)
    : client_(std::move(client)),
      database_(std::move(database)),
      storage_(std::move(storage)),
      userId_(userId.isEmpty() || userId == QLatin1String("guest") ? std::nullopt : std::optional(userId)),
      timers_(std::move(timers)),
      agents_(makeAiInvocations(client_, nullptr, userId_)) {}

// The journal is bound to the account and the server's base URL, so a pending request is looked up
// with the same pair it was written with.
AiPendingScenarioRequestStore AgentApiService::scenarioRequestStore() const {
    return AiPendingScenarioRequestStore(storage_, userId_, client_->httpClient()->options().baseUrl);
}

// For user 42 the local id "single_7" becomes "user_42::single_7", and for a guest
// "guest::single_7". Accounts that share the database thus do not see each other's analyses.
QString AgentApiService::scopedLocalId(const QString& localId) const {
    return (userId_ ? QStringLiteral("user_") + *userId_ : QStringLiteral("guest")) + QStringLiteral("::") + localId;
}

QCoro::Task<> AgentApiService::pause() const {
    auto waiting = timerWait(timers_, kRecoveryPause);
    co_await std::move(waiting);
}

// Looks the request up until it has settled or the attempts run out, and reports the outcome as a
// state. It changes nothing in the journal; that is left to the callers. Server and network
// exceptions become states, while other exceptions pass through. The service must be owned by a
// shared pointer, which is held here across the waits.
QCoro::Task<ScenarioRecovery> AgentApiService::recoverScenarioResult(QString requestId) const {
    const auto self = shared_from_this();
    ScenarioRecovery last;
    for (int attempt = 1; attempt <= kRecoveryAttempts; ++attempt) {
        std::optional<AiInvocation> invocation;
        try {
            auto reading = self->agents_->getInvocationByRequestId(requestId);
            invocation = co_await std::move(reading);
        } catch (const ServerException& failure) {
            // A 404 means the service knows no request of this id, so it may be sent again. Other
            // server errors say nothing about the request and leave it open.
            co_return ScenarioRecovery{failure.code() == 404 ? ScenarioRecoveryState::absent
                                                             : ScenarioRecoveryState::unreachable};
        } catch (const NetworkException&) {
            co_return ScenarioRecovery{ScenarioRecoveryState::unreachable};
        }
        last.invocation = invocation;
        bool again = false;
        if (invocation->isSucceeded()) {
            // The request succeeded but its result cannot be fetched, so further attempts would
            // not help.
            if (!invocation->resultAvailable) {
                co_return ScenarioRecovery{ScenarioRecoveryState::unavailable, std::nullopt, invocation};
            }
            try {
                auto fetching = self->agents_->getInvocationResultByRequestId(requestId);
                AiInvocationResult result = co_await std::move(fetching);
                co_return ScenarioRecovery{ScenarioRecoveryState::recovered, std::move(result), invocation};
            } catch (const ServerException& failure) {
                if (failure.code() == 404) {
                    co_return ScenarioRecovery{ScenarioRecoveryState::unavailable, std::nullopt, invocation};
                }
                // A 409 on the result is worth another attempt, except on the last one, where the
                // outcome stays open. Other codes end the recovery at once.
                if (failure.code() != 409 || attempt == kRecoveryAttempts) {
                    co_return ScenarioRecovery{ScenarioRecoveryState::unreachable, std::nullopt, invocation};
                }
                // The wait happens after the handler, because a coroutine may not suspend inside a
                // catch block.
                again = true;
            } catch (const NetworkException&) {
                co_return ScenarioRecovery{ScenarioRecoveryState::unreachable, std::nullopt, invocation};
            }
        } else if (!invocation->isRunning()) {
            // Neither succeeded nor running counts as failed. The invocation goes along for its
            // charged amount.
            co_return ScenarioRecovery{ScenarioRecoveryState::failed, std::nullopt, invocation};
        } else {
            again = true;
        }
        // There is no pause after the last attempt, as no lookup follows it.
        if (again && attempt < kRecoveryAttempts) {
            auto pausing = self->pause();
            co_await std::move(pausing);
        }
    }
    // Reached when the last lookup still found the request running; the result carries that
    // invocation.
    last.state = ScenarioRecoveryState::running;
    co_return last;
}

// Settles a request that was just sent and whose answer was lost or unclear. A recovered, failed
// or unavailable outcome is final and removes the journal entry; a running or unreachable one
// keeps it for the next call. Unlike the check before sending, a failure here is reported and not
// followed by a new request.
QCoro::Task<ActionDraftResponse> AgentApiService::settleActionDraft(PendingAiScenarioRequest record) const {
    const auto self = shared_from_this();
    const AiPendingScenarioRequestStore store = self->scenarioRequestStore();
    auto recovering = self->recoverScenarioResult(record.requestId);
    const ScenarioRecovery recovery = co_await std::move(recovering);
    switch (recovery.state) {
        case ScenarioRecoveryState::recovered: {
            // The draft is read before the entry is removed; in the other order an unreadable
            // draft would lose the request id as well.
            ActionDraftResponse draft = validatedActionDraft(recovery);
            auto removing = store.remove(record.requestId);
            co_await std::move(removing);
            co_return draft;
        }
        case ScenarioRecoveryState::failed:
        case ScenarioRecoveryState::unavailable: {
            auto removing = store.remove(record.requestId);
            co_await std::move(removing);
            throw BusinessException(recovery.state == ScenarioRecoveryState::failed ? failedRequestText(recovery)
                                                                                     : kDraftNoStoredResult);
        }
        case ScenarioRecoveryState::running:
            throw BusinessException(kDraftStillRunning);
        // This covers both an unreachable service and an id it does not know. The entry stays, and
        // the next call with the same sentence looks it up again.
        default:
            throw NetworkException(QStringLiteral(
                "暂时无法取得原请求结果。恢复信息已保留，请在网络恢复后再次点击 AI 辅助填写。"));
    }
}

// Works in three steps: settle an earlier request for the same sentence, journal and send the
// request, then read the answer or settle it by id. An earlier request that is still running,
// unreachable or without a stored result ends the call with an exception, so nothing new is sent.
QCoro::Task<ActionDraftResponse> AgentApiService::generateActionDraft(QString sentence) const {
    const auto self = shared_from_this();
    const AiPendingScenarioRequestStore store = self->scenarioRequestStore();
    auto finding = store.find(kActionDraftScenario, sentence);
    const std::optional<PendingAiScenarioRequest> earlier = co_await std::move(finding);
    QString requestId = earlier ? earlier->requestId : newRequestId();
    if (earlier) {
        auto recovering = self->recoverScenarioResult(requestId);
        const ScenarioRecovery recovery = co_await std::move(recovering);
        switch (recovery.state) {
            case ScenarioRecoveryState::recovered: {
                ActionDraftResponse draft = validatedActionDraft(recovery);
                auto removing = store.remove(requestId);
                co_await std::move(removing);
                co_return draft;
            }
            case ScenarioRecoveryState::running:
                throw BusinessException(kDraftStillRunning);
            case ScenarioRecoveryState::unreachable:
                throw NetworkException(
                    QStringLiteral("暂时无法查询原请求状态。恢复信息已保留，请在网络恢复后再次点击。"));
            case ScenarioRecoveryState::unavailable: {
                auto removing = store.remove(requestId);
                co_await std::move(removing);
                throw BusinessException(kDraftNoStoredResult);
            }
            case ScenarioRecoveryState::failed: {
                auto removing = store.remove(requestId);
                co_await std::move(removing);
                // The old id belongs to the failed request and would only lead back to that
                // failure, so the new attempt gets its own.
                requestId = newRequestId();
                break;
            }
            // The service has no record of the earlier request, so it is sent again under the same
            // id.
            case ScenarioRecoveryState::absent:
                break;
        }
    }
    const PendingAiScenarioRequest record{.requestId = requestId,
                                          .scenarioKey = kActionDraftScenario,
                                          .input = sentence,
                                          .createdAt = QDateTime::currentDateTimeUtc()};
    // The entry must be written before the request goes out: if the answer is lost or the app
    // closes, it is what leads the next call back to this id.
    auto writing = store.upsert(record);
    co_await std::move(writing);

    HttpOptions options;
    options.method = QStringLiteral("POST");
    options.validateStatus = scenarioStatusAccepted;
    // An open outcome is settled by the request id below, not by sending the request a second
    // time.
    options.extra.insert(requestExtra::disableRetry, true);
    if (self->userId_) {
        options.extra.insert(requestExtra::expectedUserId, *self->userId_);
    }
    const Json body{{"message", sentence.toStdString()}, {"requestId", requestId.toStdString()}};
    // Without a response or a refusal the outcome is open: it is settled by the request id.
    std::optional<HttpResponse> response;
    std::optional<QString> refusal;
    try {
        auto posting = self->client_->httpClient()->request(QStringLiteral("/llm/agent/action-record-draft"), body, {},
                                                            options);
        response = co_await std::move(posting);
    } catch (const HttpClientException& failure) {
        // A failure without a response gives 0, which is outside the refusal range and therefore
        // goes on to settlement.
        const int status = failure.response() ? failure.response()->statusCode : 0;
        if (status >= 400 && status <= 499 && status != 409) {
            // The refusal is set even when the body holds no message: an empty text still marks
            // the request as refused and later gives way to the general failure text.
            refusal = messageFromApiBody(failure.response()->json()).value_or(QString());
        }
    }
    if (response) {
        const Json& answer = response->json();
        const qint64 code = answer.is_null() ? 500 : ai_json::integer(ai_json::field(answer, "code"), 500);
        // For example, codes 409 and 503 leave the outcome open, 200 delivers the draft, and 429
        // is a refusal with the service's message. An answer without a body counts as 500.
        if (answer.is_null() || code == 409 || code >= 500) {
            // Settled below.
        } else if (code == 200) {
            std::optional<ActionDraftResponse> draft;
            try {
                draft = ActionDraftResponse::fromJson(ai_json::field(answer, "data"));
            } catch (const std::exception&) {
                // An unreadable draft: settled below.
            }
            if (draft) {
                auto removing = store.remove(requestId);
                co_await std::move(removing);
                co_return *draft;
            }
        } else {
            refusal = messageFromApiBody(answer).value_or(QString());
        }
    }
    if (refusal) {
        // A refused request is finished, so its entry goes and the next click starts with a new
        // id.
        auto removing = store.remove(requestId);
        co_await std::move(removing);
        throw BusinessException(refusal->isEmpty() ? kDraftFailed : *refusal);
    }
    // Neither a draft nor a refusal came back, so the journaled id decides.
    auto settling = self->settleActionDraft(record);
    co_return co_await std::move(settling);
}

// The stream receives a shared pointer to this service, so the service must itself be owned by
// one.
std::shared_ptr<AgentTextStream> AgentApiService::streamSingleActionAnalysis(QString actionId) const {
    return std::make_shared<AgentTextStream>(shared_from_this(), std::move(actionId));
}

// No row gives an absent value, and a response that is not text gives an empty one; the analysis
// controller requests a new analysis in both cases. The scoped id is captured by value, so the
// query does not depend on this object.
QCoro::Task<std::optional<QString>> AgentApiService::getAnalysisContent(QString localId) const {
    const QString scoped = scopedLocalId(localId);
    const auto database = database_;
    auto reading = database->run([scoped](DatabaseSession& session) -> std::optional<QString> {
        const SqlRows rows = session.customSelect(
            QStringLiteral("SELECT a.response FROM action_llm_analyses_map m JOIN action_llm_analyses a "
                           "ON a.analysis_id = m.analysis_id WHERE m.action_id = ? LIMIT 1"),
            {scoped});
        if (rows.rows.empty()) {
            return std::nullopt;
        }
        const SqlValue& response = rows.at(0, QStringLiteral("response"));
        return std::holds_alternative<QString>(response) ? std::get<QString>(response) : QString();
    });
    co_return co_await std::move(reading);
}

// Replaces the stored analysis of an id in one transaction, so a failure part way keeps the
// earlier one. Saving twice under the same id leaves one analysis and one link.
QCoro::Task<> AgentApiService::saveSingleActionAnalysis(QString localId, QString text) const {
    const QString scoped = scopedLocalId(localId);
    const auto database = database_;
    const ActionLlmAnalysesTable analyses = database->actionLlmAnalysesTable();
    const ActionLlmAnalysesMapTable links = database->actionLlmAnalysesMapTable();
    auto saving = database->transaction([scoped, text, analyses, links](DatabaseSession& session) {
        // The links hold the ids of the old analyses, so the analyses go first; with the links
        // gone, those rows could no longer be found.
        for (const ActionLlmAnalysisMapEntity& link : session.select(links, Query{equals("action_id", scoped)})) {
            session.remove(analyses, equals("analysis_id", link.analysisId));
        }
        session.remove(links, equals("action_id", scoped));
        // The insert yields the new row's id, which the link below needs.
        const qint64 analysisId = session.insert(
            analyses, ActionLlmAnalysesTableCompanion::insert(QStringLiteral("single_action"), QString(), text,
                                                              QStringLiteral("unknown"), 0, 0));
        session.insert(links, ActionLlmAnalysesMapTableCompanion::insert(scoped, analysisId));
    });
    co_await std::move(saving);
}

}  // namespace verdane
