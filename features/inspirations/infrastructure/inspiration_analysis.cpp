/*
 * Runs the analysis of a record as a journalled operation, so that an interrupted run can be
 * picked up again. startAnalysis checks the confirmed terms and only writes the journal entry;
 * runAnalysis needs that entry, opens the stream and hands its events to the listener.
 * recoverAnalysis then asks the service what became of the request and completes the entry once
 * the run has ended. A run refused for good keeps a marked entry that blocks further runs until
 * releaseRejectedAnalysis clears it. The journal key, one per record, ties these steps together.
 */
#include "features/inspirations/infrastructure/inspiration_analysis.h"

#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "features/agent_center/domain/ai_invocations.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "core/network/api/pending_operation_store.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_store.h"

#include <QSet>

namespace verdane {
namespace {

// Start, run, recovery and release must all use this key, or they would miss each other's entry.
QString analysisKey(const QString& id) { return QStringLiteral("analysis:") + id; }

[[noreturn]] void refuseAnalysis(const char* message) { throw UserApiException(QString::fromUtf8(message)); }

[[noreturn]] void refuseAnalysisFormat(const char* message) {
    throw DataFormatException(QString::fromUtf8(message), DataOperation::inspirationRecord);
}

// A missing key and a value that is not a string both read as "", so callers compare without
// checking types.
QString entryText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

// The stream codes after which a run that the service never started is settled at once.
const QSet<QString>& settledStartCodes() {
    static const QSet<QString> codes{QStringLiteral("AI_CHAT_INPUT_TOO_LONG"),
                                     QStringLiteral("INSPIRATION_VERSION_STALE"),
                                     QStringLiteral("INSPIRATION_ANALYSIS_UNAVAILABLE"),
                                     QStringLiteral("INSPIRATION_NOT_CONFIGURED"),
                                     QStringLiteral("INSPIRATION_CONFIGURATION_CHANGED"),
                                     QStringLiteral("INSPIRATION_DISCUSSION_BUSY"),
                                     QStringLiteral("AI_INSUFFICIENT_BALANCE"),
                                     QStringLiteral("CHAT_START_REJECTED")};
    return codes;
}

// True only for a branch that failed before it did anything: the four identities agree, there were
// no attempts, nothing was charged and the code is one of preparation. A failed branch with one
// attempt or any charge stays in the list.
bool hiddenFailedBranch(const Json& item, const AiInvocation& invocation) {
    static const QSet<QString> preparationCodes{QStringLiteral("INVOCATION_PREPARATION_FAILED"),
                                                QStringLiteral("AI_INSUFFICIENT_BALANCE"),
                                                QStringLiteral("AI_CHAT_CONTEXT_LIMIT")};
    return invocation.conversationId == entryText(item, "conversationId") &&
           invocation.requestId == entryText(item, "requestId") &&
           invocation.agentCode == entryText(item, "agentCode") &&
           invocation.invocationId == entryText(item, "initialInvocationId") && invocation.status == "FAILED" &&
           invocation.attemptCount == 0 && invocation.chargedAmount == 0.0 && invocation.errorCode &&
           preparationCodes.contains(*invocation.errorCode);
}

}  // namespace

InspirationAnalysis::InspirationAnalysis(std::shared_ptr<InspirationStore> store,
                                         std::shared_ptr<InspirationReads> reads,
                                         std::shared_ptr<AiInvocations> agents)
    : store_(std::move(store)), reads_(std::move(reads)), agents_(std::move(agents)) {}

// Sends no analysis request. The record and the fresh metadata are checked first, so a refusal
// leaves no journal entry behind.
QCoro::Task<> InspirationAnalysis::startAnalysis(InspirationRecord record, InspirationMetadata confirmed) const {
    if (record.deleted()) {
        refuseAnalysis("记录已删除");
    }
    auto reading = reads_->metadata();
    const InspirationMetadata current = co_await std::move(reading);
    if (!current.analysisEnabled()) {
        refuseAnalysis("灵感分析暂未开放");
    }
    // `confirmed` is what the user agreed to. Any difference in the analysis section, compared as
    // JSON text, calls for a new confirmation.
    if (json::dump(current.analysis()) != json::dump(confirmed.analysis())) {
        refuseAnalysis("助手或费用配置已变化，请重新查看并确认");
    }
    const AiAgent agent = *current.agent();
    // A record without content is measured as an empty text.
    if (agent.exceedsInputLimit(record.content().value_or(QString()))) {
        refuseAnalysis("正文超过助手输入上限，记录已保留");
    }
    // The lambda holds a shared pointer, so this object outlives the wait for the journal's
    // exclusive section.
    auto self = shared_from_this();
    const QString key = analysisKey(record.id());
    auto beginning = store_->journal()->exclusive<void>(
        key, [self, key, record, agent] { return self->startAnalysisHeld(key, record, agent); });
    co_await std::move(beginning);
}

// Holds the record's key for the whole stream. `cancel` may be null, in which case the run cannot
// be stopped from outside.
QCoro::Task<> InspirationAnalysis::runAnalysis(QString id, std::function<void(const AiStreamEvent&)> onEvent,
                                                 std::shared_ptr<InspirationAnalysisCancel> cancel) const {
    auto self = shared_from_this();
    const QString key = analysisKey(id);
    auto running = store_->journal()->exclusive<void>(
        key, [self, id, key, onEvent, cancel] { return self->runAnalysisHeld(id, key, onEvent, cancel); });
    co_await std::move(running);
}

// Empty when the journal has no entry for the record. It takes no exclusive section itself, as
// runAnalysisHeld calls it from inside one on the same key.
QCoro::Task<std::optional<InspirationDiscussion>> InspirationAnalysis::recoverAnalysis(QString id) const {
    const auto self = shared_from_this();
    const QString key = analysisKey(id);
    auto reading = store_->journal()->get(key);
    const std::optional<Json> entry = co_await std::move(reading);
    if (!entry) {
        co_return std::nullopt;
    }
    const QString requestId = entryText(*entry, "requestId");
    auto looking = agents_->getInvocationByRequestId(requestId);
    const AiInvocation invocation = co_await std::move(looking);
    // The answer must belong to the journalled request and agent before it is used. A mismatch
    // throws and leaves the entry as it was.
    if (invocation.requestId != requestId || invocation.agentCode != entryText((*entry)["body"], "agentCode") ||
        !invocation.conversationId) {
        refuseAnalysisFormat("分析回执身份无法核对，原请求已保留");
    }
    auto loading = discussion(id, *invocation.conversationId);
    InspirationDiscussion found = co_await std::move(loading);
    // The discussion is checked as well, down to the record version stored when the analysis was
    // begun, so a result for another version of the text is not accepted.
    if (found.requestId() != requestId || found.sourceId() != id ||
        Json(found.sourceVersion()) != entry->value("version", Json()) || found.agentCode() != invocation.agentCode) {
        refuseAnalysisFormat("讨论归属无法核对");
    }
    // Only a finished run completes the entry. With any other status the discussion is still
    // returned and the entry stays, so recovery can be called again later.
    if (invocation.status == QLatin1String("SUCCEEDED") || invocation.status == QLatin1String("FAILED")) {
        auto completing = store_->journal()->complete(key, *entry);
        co_await std::move(completing);
    }
    co_return found;
}

QCoro::Task<> InspirationAnalysis::releaseRejectedAnalysis(QString id) const {
    auto self = shared_from_this();
    const QString key = analysisKey(id);
    auto releasing =
        store_->journal()->exclusive<void>(key, [self, id, key] { return self->releaseRejectedAnalysisHeld(id, key); });
    co_await std::move(releasing);
}

// Filters one page of the service's answer. Only "content" is replaced, so any totals in the
// answer still count the hidden branches and a page may hold fewer items than its size.
QCoro::Task<Json> InspirationAnalysis::discussions(QString id, int page) const {
    const auto self = shared_from_this();
    auto loading = store_->get(QStringLiteral("/inspirations/") + apiPathSegment(id) + QStringLiteral("/discussions"),
                             {{QStringLiteral("page"), QString::number(page)},
                              {QStringLiteral("size"), QString::number(inspirationPageSize)}});
    Json answer = objectJson(co_await std::move(loading));
    const auto content = answer.find("content");
    const std::vector<Json> items = objectList(content == answer.end() ? Json() : *content);
    Json kept = Json::array();
    for (const Json& item : items) {
        // Parsed only as a check, with the result dropped; if it throws, the whole page fails. The
        // item itself is passed on unchanged.
        InspirationDiscussion::fromJson(item);
        bool hidden = false;
        // The extra lookup is made only for branches that began with a failure.
        if (item.value("initialStatus", Json()) == Json("FAILED")) {
            try {
                auto looking = agents_->getInvocationByRequestId(entryText(item, "requestId"));
                hidden = hiddenFailedBranch(item, co_await std::move(looking));
            } catch (...) {
                hidden = false;  // a branch whose invocation cannot be read stays visible
            }
        }
        if (!hidden) {
            kept.push_back(item);
        }
    }
    answer["content"] = std::move(kept);
    co_return answer;
}

QCoro::Task<InspirationDiscussion> InspirationAnalysis::discussion(QString id, QString conversationId) const {
    auto loading = store_->get(QStringLiteral("/inspirations/") + apiPathSegment(id) + QStringLiteral("/discussions/") +
                             apiPathSegment(conversationId));
    InspirationDiscussion found = InspirationDiscussion::fromJson(co_await std::move(loading));
    // Both ids are compared with those asked for, so an answer about another record or
    // conversation is refused.
    if (found.id() != conversationId || found.sourceId() != id) {
        refuseAnalysisFormat("讨论归属无法核对");
    }
    co_return found;
}

// Stores what recovery later compares: the agent code in the body and the record's version.
QCoro::Task<> InspirationAnalysis::startAnalysisHeld(QString key, InspirationRecord record, AiAgent agent) const {
    auto recording = store_->journal()->begin(
        key, QStringLiteral("analysis"),
        Json{{"id", json::toStd(record.id())}, {"agentCode", json::toStd(agent.agentCode)}}, Json(record.version()));
    co_await std::move(recording);
}

QCoro::Task<> InspirationAnalysis::runAnalysisHeld(QString id, QString key,
                                                     std::function<void(const AiStreamEvent&)> onEvent,
                                                     std::shared_ptr<InspirationAnalysisCancel> cancel) const {
    auto reading = store_->journal()->get(key);
    const std::optional<Json> entry = co_await std::move(reading);
    // Without an entry there was no confirmation, and a rejected one has to be released first;
    // both stop here before anything is sent.
    if (!entry || (*entry)["kind"] != Json("analysis")) {
        refuseAnalysis("请先确认本次分析");
    }
    if ((*entry)["rejected"] == Json(true)) {
        refuseAnalysis("请先核对最新状态");
    }
    // The attempt is recorded before the stream is opened. From here on the returned entry is used
    // in place of the one read above.
    auto counting = store_->journal()->attempted(key, *entry);
    const Json attempted = co_await std::move(counting);
    // The request id comes from the journal and not from this call, which is what lets
    // recoverAnalysis find the run afterwards.
    const std::shared_ptr<AiEventStream> stream = agents_->streamInspiration(
        id, entryText(attempted, "requestId"), attempted.value("version", Json(0)).get<qint64>());
    if (cancel) {
        cancel->attach([stream] { stream->cancel(); });
    }
    std::optional<AiStreamException> streamFailure;
    try {
        while (true) {
            auto pulling = stream->next();
            const std::optional<AiStreamEvent> event = co_await std::move(pulling);
            if (!event) {
                break;
            }
            // Checked after each wait, so an event that arrives once the listener has left is not
            // delivered.
            if (cancel && cancel->cancelled()) {
                break;
            }
            onEvent(*event);
        }
    } catch (const AiStreamException& error) {
        // Kept for later because co_await is not allowed inside a catch handler, and the recovery
        // below has to wait.
        streamFailure = error;
    }
    if (cancel && cancel->cancelled()) {
        co_return;  // the listener left; the entry waits for a recovery
    }
    // The end of the stream alone does not settle the entry; the recovery does. If it throws here,
    // the caller sees that error.
    if (!streamFailure) {
        auto recovering = recoverAnalysis(id);
        co_await std::move(recovering);
        co_return;
    }
    // The run may have gone on although its stream broke, so the service is asked first. Only a
    // 404 counts as unknown; other errors are swallowed and leave the entry for a later recovery.
    bool unknownToService = false;
    try {
        auto recovering = recoverAnalysis(id);
        co_await std::move(recovering);
    } catch (const ServerException& error) {
        unknownToService = error.code() == 404;
    } catch (...) {
    }
    // Nothing was started under this request id, on this attempt or an earlier one.
    const std::optional<QString>& code = streamFailure->code();
    // Both signs are needed. A 404 with an unlisted code, or a listed code for a request the
    // service knows, changes nothing in the journal here.
    if (unknownToService && code && settledStartCodes().contains(*code)) {
        // These two codes complete the entry, so nothing is left to release. The other settled
        // codes keep it with the rejected mark, and runAnalysisHeld refuses it until it is
        // released.
        if (*code == QLatin1String("AI_INSUFFICIENT_BALANCE") || *code == QLatin1String("CHAT_START_REJECTED")) {
            auto completing = store_->journal()->complete(key, attempted);
            co_await std::move(completing);
        } else {
            Json rejected = attempted;
            rejected["rejected"] = true;
            rejected["errorCode"] = json::toStd(*code);
            auto storing = store_->journal()->put(key, rejected);
            co_await std::move(storing);
        }
    }
    // The stream's failure is thrown even when the recovery went well, so the caller always learns
    // that the stream broke.
    throw *streamFailure;
}

QCoro::Task<> InspirationAnalysis::releaseRejectedAnalysisHeld(QString id, QString key) const {
    auto reading = store_->journal()->get(key);
    const std::optional<Json> entry = co_await std::move(reading);
    // Only a rejected entry may be dropped this way; one whose outcome is still open has to go
    // through recovery.
    if (!entry || (*entry)["rejected"] != Json(true)) {
        refuseAnalysis("请先恢复上次操作结果");
    }
    // The record and the metadata are read for their effect alone, and before the entry is
    // completed: if either read throws, the rejected entry stays and the release can be tried
    // again.
    auto loading = reads_->get(id);
    co_await std::move(loading);
    auto refreshing = reads_->metadata();
    co_await std::move(refreshing);
    auto completing = store_->journal()->complete(key, *entry);
    co_await std::move(completing);
}

}  // namespace verdane
