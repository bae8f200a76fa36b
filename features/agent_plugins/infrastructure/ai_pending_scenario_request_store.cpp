/*
 * Keeps a list of pending scenario requests as JSON strings under one storage key per user. A
 * change waits its turn on the chain of that key, reads the whole list, edits it in memory and
 * writes the whole list back; a lookup reads without taking a turn. The store must outlive a
 * running change, because read and store are called on it after the wait.
 */
#include "features/agent_plugins/infrastructure/ai_pending_scenario_request_store.h"

#include "core/error/app_exceptions.h"
#include "core/storage/operation_chain.h"
#include "core/storage/storage_service.h"

#include <algorithm>
#include <map>

namespace verdane {
namespace {

// The chains are static, so two stores built for the same user share one; a chain per object would
// let their writes interleave. std::map keeps a returned reference valid while other keys are
// inserted.
OperationChain& scenarioJournalChain(const QString& key) {
    static std::map<QString, OperationChain> chains;
    return chains[key];
}

}  // namespace

AiPendingScenarioRequestStore::AiPendingScenarioRequestStore(std::shared_ptr<StorageService> storage,
                                                             std::optional<QString> userId, QString apiBase)
    : storage_(std::move(storage)), userId_(std::move(userId)), apiBase_(std::move(apiBase)) {}

QString AiPendingScenarioRequestStore::key() const {
    if (!userId_ || userId_->isEmpty()) {
        return QStringLiteral("guest_pending_ai_scenario_requests_v1");
    }
    return QStringLiteral("user_") + *userId_ + QStringLiteral("_pending_ai_scenario_requests_v1");
}

QCoro::Task<QList<PendingAiScenarioRequest>> AiPendingScenarioRequestStore::read() const {
    const auto storage = storage_;
    auto reading = storage->get<QStringList>(key());
    const std::optional<QStringList> texts = co_await std::move(reading);
    QList<PendingAiScenarioRequest> requests;
    // Missing storage counts as an empty list. An entry dropped here also leaves the storage at
    // the next upsert or remove, since those write back what this returns.
    for (const QString& text : texts.value_or(QStringList{})) {
        const std::optional<Json> parsed = json::parse(text);
        if (!parsed || !parsed->is_object()) {
            continue;
        }
        PendingAiScenarioRequest request = PendingAiScenarioRequest::fromJson(*parsed);
        if (!request.requestId.isEmpty() && !request.scenarioKey.isEmpty()) {
            requests.append(std::move(request));
        }
    }
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    co_return requests;
}

QCoro::Task<> AiPendingScenarioRequestStore::store(QList<PendingAiScenarioRequest> requests) const {
    QStringList texts;
    for (const PendingAiScenarioRequest& request : requests) {
        texts.append(json::dump(request.toJson()));
    }
    const auto storage = storage_;
    auto writing = storage->set(key(), texts);
    co_await std::move(writing);
}

QCoro::Task<std::optional<PendingAiScenarioRequest>> AiPendingScenarioRequestStore::find(
    QString scenarioKey, std::optional<QString> input) const {
    auto reading = read();
    const QList<PendingAiScenarioRequest> requests = co_await std::move(reading);
    for (const PendingAiScenarioRequest& request : requests) {
        // The list is newest first, so the first match wins. An absent input equals only another
        // absent one, not an empty string.
        if (request.scenarioKey == scenarioKey && request.input == input &&
            request.apiBase.value_or(apiBase_) == apiBase_) {
            co_return request;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> AiPendingScenarioRequestStore::upsert(PendingAiScenarioRequest request) const {
    OperationChain::Turn turn = scenarioJournalChain(key()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto reading = read();
    QList<PendingAiScenarioRequest> requests = co_await std::move(reading);
    // The same id goes out before the limit is tested: with 20 records including this one, 19
    // remain and it fits, while 20 others make it throw before anything is written.
    requests.removeIf([&request](const auto& r) { return r.requestId == request.requestId; });
    if (requests.size() >= kLimit) {
        throw CacheException(QStringLiteral("待确认的智能体请求已满，请先恢复已有请求。原稿已保留。"));
    }
    // Fixes the server now, so a later find with another base passes over this record.
    if (!request.apiBase) {
        request.apiBase = apiBase_;
    }
    requests.append(std::move(request));
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    auto storing = store(std::move(requests));
    co_await std::move(storing);
}

QCoro::Task<> AiPendingScenarioRequestStore::remove(QString requestId) const {
    OperationChain::Turn turn = scenarioJournalChain(key()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto reading = read();
    QList<PendingAiScenarioRequest> requests = co_await std::move(reading);
    requests.removeIf([&requestId](const auto& r) { return r.requestId == requestId; });
    auto storing = store(std::move(requests));
    co_await std::move(storing);
}

}  // namespace verdane
