/*
 * Turns a confirmed batch's receipt into entries of the account's local caches. The function it
 * returns carries the storage, the user id and both datasources, and each call starts a coroutine
 * that writes goals, then actions, then commitments. Each write is awaited before the next, so an
 * exception ends the sequence and leaves the earlier writes in place.
 */
#include "features/offline_records/application/offline_sync_apply.h"

#include "core/storage/storage_providers.h"
#include "features/offline_records/application/offline_sync_goal_cache.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/verdane/domain/entities/verdane_entities.h"
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/commitment_local_datasource_impl.h"

namespace verdane {

namespace {

// A missing key and a value that is not an array both give an empty list, so the loops below have
// nothing to do and need no checks of their own.
Json offlineReceiptList(const Json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_array() ? *it : Json::array();
}

// A confirmed record's time on the home list is its real creation time.
Json withCreationTimestamp(Json record) {
    // A record created at T1 that carries the timestamp T2 is cached with T1. Without a creation
    // time, or with null, it keeps the timestamp it came with.
    if (const auto created = record.find("createdAt"); created != record.end() && !created->is_null()) {
        record["timestamp"] = *created;
    }
    return record;
}

// Passed by value into each coroutine. The copies share the same datasources through their
// pointers, so a call does not depend on the function object that started it.
struct OfflineReceiptCaches {
    std::shared_ptr<StorageService> storage;
    QString userId;
    std::shared_ptr<domain::ActionLocalDatasourceImpl> actions;
    std::shared_ptr<domain::CommitmentLocalDatasourceImpl> commitments;
};

// Goals one by one, the actions in one merge, then the commitments one by one.
QCoro::Task<> cacheConfirmedRecords(OfflineReceiptCaches caches, Json data) {
    auto goals = cacheConfirmedGoals(caches.storage, caches.userId, offlineReceiptList(data, "goals"));
    co_await std::move(goals);
    // Gathered first so that the cache is merged once for the whole receipt, not once per action.
    QList<domain::ActionEntity> actions;
    for (const Json& action : offlineReceiptList(data, "actions")) {
        actions.push_back(domain::ActionEntity::fromJson(withCreationTimestamp(action)));
    }
    // A receipt without actions causes no merge at all.
    if (!actions.isEmpty()) {
        auto merging = caches.actions->mergeActions(std::move(actions));
        co_await std::move(merging);
    }
    for (const Json& commitment : offlineReceiptList(data, "commitments")) {
        // The next commitment waits until this one is stored, so the additions do not overlap and
        // keep the receipt's order.
        auto adding = caches.commitments->addCommitmentToCache(
            domain::CommitmentEntity::fromJson(withCreationTimestamp(commitment)));
        co_await std::move(adding);
    }
}

}  // namespace

OfflineSyncApply offlineSyncApplyFor(Ref& ref, std::shared_ptr<OfflineQueueStore> queue) {
    // Both datasources get the queue's own database and user id, which ties the cached records to
    // the account that sent them.
    const QString userId = queue->userId();
    OfflineReceiptCaches caches{ref.read(storageServiceProvider), userId,
                                std::make_shared<domain::ActionLocalDatasourceImpl>(queue->database(), userId),
                                std::make_shared<domain::CommitmentLocalDatasourceImpl>(queue->database(), userId)};
    // The second argument is not needed: the lists found in the data decide what is written.
    return [caches](Json data, bool) { return cacheConfirmedRecords(caches, std::move(data)); };
}

}  // namespace verdane
