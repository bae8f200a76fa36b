#pragma once
// What the queue page does with the signed-in account's queue: it watches the
// queued operations (the account's feed, republished) and asks for a sync, a
// retry, the removal of a draft or of a refused record, or a commitment saved
// anew. A failed write of the queue throws to the caller; a sync's outcomes
// land in the queue, so a sync never throws. Without a store (a guest) it
// holds one empty list and every action does nothing.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "features/offline_records/application/offline_operations_feed.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class OfflineQueueStore;
class OfflineRecordDrafts;
class OfflineSyncEngine;

namespace domain {
struct CreateCommitmentRequest;
}

class OfflineQueueController : public StateNotifier<AsyncValue<OfflineOperationList>> {
public:
    OfflineQueueController(std::shared_ptr<OfflineOperationsFeed> operations, std::shared_ptr<OfflineQueueStore> store,
                           std::shared_ptr<OfflineRecordDrafts> drafts, std::shared_ptr<OfflineSyncEngine> engine);

    QCoro::Task<> synchronize();
    // The record goes back to the queue, then everything queued is sent.
    QCoro::Task<> retry(QString operationId);
    QCoro::Task<> deleteDraft(QString operationId);
    QCoro::Task<> discardRefused(QString operationId);
    // The edited commitment replaces the queued one.
    QCoro::Task<> saveCommitment(domain::CreateCommitmentRequest request);

private:
    std::shared_ptr<OfflineOperationsFeed> operations_;
    std::shared_ptr<OfflineQueueStore> store_;
    std::shared_ptr<OfflineRecordDrafts> drafts_;
    std::shared_ptr<OfflineSyncEngine> engine_;
};

// The controller of the account currently served, rebuilt with its stores.
extern const Provider<OfflineQueueController> offlineQueueControllerProvider;

}  // namespace verdane
