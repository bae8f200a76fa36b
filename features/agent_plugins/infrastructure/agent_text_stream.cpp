/*
 * Runs one paid analysis as a stream of pieces that survives a break. The first next() calls
 * start(), which settles a request still open in the journal or writes a new record and posts the
 * request; later calls read from decoder_. Each piece is also added to buffer_, which finish()
 * caches at the end and afterBreak() compares with the recovered text. requestId_ ties the journal
 * record, the request and the recovery together, so a record is removed only once the outcome of
 * its id is known. ended_ and cancelled_ make further calls return nothing.
 */
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/network/api/api_client.h"
#include "core/network/api/request_extra.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "features/agent_plugins/infrastructure/ai_pending_scenario_request_store.h"
#include "features/agent_plugins/infrastructure/agent_api_service.h"
#include "features/agent_plugins/infrastructure/agent_sse_decoder.h"

#include <QUuid>

namespace verdane {
namespace {

const QString kAnalysisPath = QStringLiteral("/llm/agent/single-action-analysis");

QString freshRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A charge of 0 gives the first text and a charge of 5 the second; an unknown charge counts as 0.
QString analysisFailedText(const ScenarioRecovery& recovery) {
    const std::optional<double> charged = recovery.invocation ? recovery.invocation->chargedAmount : std::nullopt;
    if (!charged || *charged == 0) {
        return QStringLiteral("原请求生成失败且未扣费，可以重新尝试。");
    }
    return QStringLiteral("原请求生成失败，可以重新尝试。");
}

// Both callers run this before finish(), so a result without text throws while the record is still
// in the journal.
QString recoveredText(const ScenarioRecovery& recovery) {
    const std::optional<QString> text = recovery.result ? recovery.result->textOutput() : std::nullopt;
    if (!text) {
        throw BusinessException(QStringLiteral("服务端恢复结果类型不正确，无法显示本次分析。"));
    }
    return *text;
}

}  // namespace

// The key is built from the member, because the parameter has been moved from by then; this relies
// on actionId_ being declared before scenarioKey_.
AgentTextStream::AgentTextStream(std::shared_ptr<const AgentApiService> service, QString actionId)
    : service_(std::move(service)),
      actionId_(std::move(actionId)),
      scenarioKey_(QStringLiteral("single-action-analysis:") + actionId_) {}

AgentTextStream::~AgentTextStream() { cancel(); }

// Only sets the flag and stops the decoder. A next() that is waiting at that moment sees the flag
// when it resumes and returns nothing.
void AgentTextStream::cancel() {
    cancelled_ = true;
    if (decoder_) {
        decoder_->cancel();
    }
}

// Takes no shared pointer of its own: it runs inside next(), start() or afterBreak(), directly or
// through finish(), and those keep the object alive.
QCoro::Task<> AgentTextStream::removeRecord() {
    const AiPendingScenarioRequestStore store = service_->scenarioRequestStore();
    auto removing = store.remove(requestId_);
    co_await std::move(removing);
}

// The analysis goes into the cache before its record leaves the journal; a
// failed store keeps the record, so the next opening recovers it again.
QCoro::Task<> AgentTextStream::finish() {
    ended_ = true;
    auto saving = service_->saveSingleActionAnalysis(QStringLiteral("single_") + actionId_, buffer_);
    co_await std::move(saving);
    auto removing = removeRecord();
    co_await std::move(removing);
}

QCoro::Task<std::optional<QString>> AgentTextStream::next() {
    // Keeps the object alive over the awaits even if the caller drops its pointer; the stream must
    // therefore be owned by a shared_ptr.
    const auto self = shared_from_this();
    if (self->cancelled_ || self->ended_) {
        co_return std::nullopt;
    }
    if (!self->started_) {
        self->started_ = true;
        auto starting = self->start();
        std::optional<QString> first = co_await std::move(starting);
        // start() has two kinds of outcome: text or ended_ means the answer is already settled,
        // while nothing with ended_ unset means decoder_ is open and the first piece is still to
        // be read below.
        if (first || self->ended_ || self->cancelled_) {
            co_return first;
        }
    }
    std::optional<QString> piece;
    std::exception_ptr broken;
    bool refused = false;
    try {
        auto reading = self->decoder_->next();
        piece = co_await std::move(reading);
    } catch (const NetworkException&) {
        broken = std::current_exception();
    } catch (const BusinessException&) {
        broken = std::current_exception();
        // An error payload is a definite answer from the service, so there is nothing to recover.
        refused = true;
    } catch (const FormatException&) {
        throw;
    } catch (const std::exception&) {
        // The connection broke while the answer was read: its outcome is open.
        broken = std::make_exception_ptr(NetworkException(QStringLiteral("智能体连接中断，请检查网络后重试")));
    }
    // Must come before the test for the end: a cancelled decoder also returns nothing, and
    // finish() would then cache the partial text as the whole analysis and drop the record.
    if (self->cancelled_) {
        co_return std::nullopt;
    }
    if (refused) {
        self->ended_ = true;
        // With the record gone, the next opening starts a new request under a new id.
        auto removing = self->removeRecord();
        co_await std::move(removing);
        std::rethrow_exception(broken);
    }
    if (broken) {
        auto recovering = self->afterBreak(broken);
        co_return co_await std::move(recovering);
    }
    if (!piece) {
        auto finishing = self->finish();
        co_await std::move(finishing);
        co_return std::nullopt;
    }
    self->buffer_ += *piece;
    co_return piece;
}

QCoro::Task<std::optional<QString>> AgentTextStream::start() {
    const auto self = shared_from_this();
    const std::shared_ptr<const AgentApiService> service = self->service_;
    const AiPendingScenarioRequestStore store = service->scenarioRequestStore();
    auto finding = store.find(self->scenarioKey_, std::nullopt);
    const std::optional<PendingAiScenarioRequest> earlier = co_await std::move(finding);
    // An open record's id is taken over, so the recovery below asks about the request that was
    // really sent.
    self->requestId_ = earlier ? earlier->requestId : freshRequestId();
    if (earlier) {
        auto recovering = service->recoverScenarioResult(self->requestId_);
        const ScenarioRecovery recovery = co_await std::move(recovering);
        switch (recovery.state) {
            case ScenarioRecoveryState::recovered: {
                // The whole text goes out as a single piece; finish() has set ended_, so the
                // following next() returns nothing.
                self->buffer_ = recoveredText(recovery);
                auto finishing = self->finish();
                co_await std::move(finishing);
                // A copy: the task's return would move a member away.
                const QString whole = self->buffer_;
                co_return whole;
            }
            case ScenarioRecoveryState::running:
                throw BusinessException(QStringLiteral(
                    "原请求仍在生成，结果会继续由服务端保存。请稍后重新进入，本应用将自动恢复且不会重复扣费。"));
            case ScenarioRecoveryState::unreachable:
                throw NetworkException(
                    QStringLiteral("暂时无法查询原请求状态。恢复信息已保留，请在网络恢复后重新进入。"));
            case ScenarioRecoveryState::unavailable: {
                auto removing = self->removeRecord();
                co_await std::move(removing);
                throw BusinessException(QStringLiteral(
                    "原请求已成功，但服务端没有可恢复结果。该请求不会自动重新生成，请联系管理员核查。"));
            }
            // The old request is settled, so its record goes and the new attempt needs its own id.
            case ScenarioRecoveryState::failed: {
                auto removing = self->removeRecord();
                co_await std::move(removing);
                self->requestId_ = freshRequestId();
                break;
            }
            // The request is sent again under the same id, and the upsert below writes its record
            // anew.
            case ScenarioRecoveryState::absent:
                break;
        }
    }
    // Written before the request goes out: if the app stops at any point after this, the next
    // opening finds the id and asks for the result instead of paying twice.
    auto writing = store.upsert(PendingAiScenarioRequest{.requestId = self->requestId_,
                                                         .scenarioKey = self->scenarioKey_,
                                                         .createdAt = QDateTime::currentDateTimeUtc()});
    co_await std::move(writing);

    HttpOptions options;
    options.method = QStringLiteral("POST");
    options.headers.set(QStringLiteral("accept"), QStringLiteral("text/event-stream"));
    options.responseType = ResponseType::stream;
    options.receiveTimeout = HttpTimeout(0);
    // The 409 and error status branches below depend on this check letting such answers through as
    // responses instead of exceptions.
    options.validateStatus = aiStreamStatusAccepted;
    // A break is settled by asking for the id, so the client must not repeat the post by itself.
    options.extra.insert(requestExtra::disableRetry, true);
    if (service->userId()) {
        options.extra.insert(requestExtra::expectedUserId, *service->userId());
    }
    const Json body{{"actionId", self->actionId_.toStdString()}, {"requestId", self->requestId_.toStdString()}};
    std::exception_ptr failure;
    std::optional<HttpResponse> response;
    try {
        auto posting = service->client_->httpClient()->request(kAnalysisPath, body, {}, options);
        response = co_await std::move(posting);
    } catch (const AppException&) {
        failure = std::current_exception();
    } catch (const HttpClientException&) {
        failure = std::make_exception_ptr(NetworkException(QStringLiteral("智能体连接中断，请检查网络后重试")));
    } catch (const std::exception& error) {
        failure = std::make_exception_ptr(NetworkException(QStringLiteral("智能体连接中断：") +
                                                           QString::fromUtf8(error.what())));
    }
    if (!failure) {
        auto* stream = std::get_if<std::shared_ptr<ByteStream>>(&response->data);
        if (!stream || !*stream) {
            failure = std::make_exception_ptr(
                NetworkException(QStringLiteral("智能体连接中断：Exception: 响应数据为空")));
        } else if (response->statusCode == 409) {
            // The service may hold this request already: settle it by its id.
            (*stream)->cancel();
            failure = std::make_exception_ptr(NetworkException(QStringLiteral("智能体连接中断，请检查网络后重试")));
        } else if (response->statusCode >= 400) {
            std::shared_ptr<ByteStream> errorBody = *stream;
            // The body is read before the record is removed; if reading throws, the record stays.
            auto reading = readAll(*errorBody);
            const QByteArray bytes = co_await std::move(reading);
            auto removing = self->removeRecord();
            co_await std::move(removing);
            self->ended_ = true;
            std::rethrow_exception(agentStreamException(agentErrorMessageFromResponseBody(QString::fromUtf8(bytes))));
        } else {
            // False, because an analysis may itself say that nothing was recorded today, and that
            // plain text must go out as a piece.
            self->decoder_ = std::make_unique<AgentSseDecoder>(*stream, false);
        }
    }
    if (failure) {
        // Sorts by type: a NetworkException leaves the outcome open and goes on to recovery, a
        // BusinessException ends the stream at once, and other kinds pass through to the caller.
        try {
            std::rethrow_exception(failure);
        } catch (const NetworkException&) {
        } catch (const BusinessException&) {
            self->ended_ = true;
            throw;
        }
        auto recovering = self->afterBreak(failure);
        co_return co_await std::move(recovering);
    }
    co_return std::nullopt;
}

// Settles a broken request by its id. ended_ is set first, so whatever text this returns is the
// last piece. Both callers pass a NetworkException, whose message is used only when recovery
// cannot tell the outcome.
QCoro::Task<std::optional<QString>> AgentTextStream::afterBreak(std::exception_ptr failure) {
    const auto self = shared_from_this();
    self->ended_ = true;
    if (self->decoder_) {
        self->decoder_->cancel();
    }
    QString brokenMessage;
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        brokenMessage = error.message();
    }
    auto recovering = self->service_->recoverScenarioResult(self->requestId_);
    const ScenarioRecovery recovery = co_await std::move(recovering);
    switch (recovery.state) {
        case ScenarioRecoveryState::recovered: {
            const QString whole = recoveredText(recovery);
            // Only the part not yet shown may go out. With "abc" shown and "abcdef" recovered the
            // rest is "def"; with nothing shown yet it is the whole text. If the shown text is no
            // prefix, the record stays and reopening delivers the whole text through start().
            if (!whole.startsWith(self->buffer_)) {
                throw BusinessException(QStringLiteral(
                    "完整结果已由服务端保存，但与当前残缺内容无法安全拼接。请关闭后重新进入以恢复完整结果。"));
            }
            const QString rest = whole.mid(self->buffer_.size());
            // finish() stores buffer_, so it must hold the whole text by then, not the part read
            // before the break.
            self->buffer_ = whole;
            auto finishing = self->finish();
            co_await std::move(finishing);
            // An empty rest means that only the end mark was missing, which the caller sees as a
            // normal end.
            co_return rest.isEmpty() ? std::nullopt : std::optional(rest);
        }
        case ScenarioRecoveryState::failed: {
            auto removing = self->removeRecord();
            co_await std::move(removing);
            throw BusinessException(analysisFailedText(recovery));
        }
        case ScenarioRecoveryState::unavailable: {
            auto removing = self->removeRecord();
            co_await std::move(removing);
            throw BusinessException(QStringLiteral(
                "原请求已成功，但服务端没有可恢复结果。该请求不会自动重新生成，请联系管理员核查。"));
        }
        // The record stays, so the next opening asks for this same id again.
        case ScenarioRecoveryState::running:
            throw BusinessException(QStringLiteral(
                "连接已中断，但原请求仍在服务端生成。请稍后重新进入，本应用将自动恢复且不会重复扣费。"));
        // Covers absent and unreachable: neither proves an outcome, so the record is kept.
        default:
            throw NetworkException(brokenMessage + QStringLiteral("；恢复信息已保留，重新进入时会继续查询原结果。"));
    }
}

}  // namespace verdane
