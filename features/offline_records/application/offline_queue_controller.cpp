/*
 * Republishes the operations feed as its own state and turns the page's commands into calls on the
 * queue store, the drafts and the sync engine. Commands never set the state themselves: a change
 * they make shows up once the store signals it and the feed has read the list again. Store, drafts
 * and engine may each be null, and the matching step is then skipped. Errors from store and drafts
 * pass through, while those of a sync run are swallowed.
 */
#include "features/offline_records/application/offline_queue_controller.h"

#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "features/verdane/domain/entities/verdane_requests.h"

namespace verdane {

namespace {

// A run's outcomes land in the queue; nothing of it is reported to the caller.
QCoro::Task<> runOfflineQueueSync(std::shared_ptr<OfflineSyncEngine> engine) {
    if (!engine) {
        co_return;
    }
    // The engine rethrows what ended its run, for example a failed queue read. It is dropped here
    // so that retry and synchronize only fail for reasons of their own.
    try {
        auto running = engine->synchronize();
        co_await std::move(running);
    } catch (...) {
    }
}

}  // namespace

// The base takes its first state from the operations parameter, which works because bases are
// initialised before the member that moves the pointer away. The page therefore starts with the
// feed's current list instead of a loading state.
OfflineQueueController::OfflineQueueController(std::shared_ptr<OfflineOperationsFeed> operations,
                                               std::shared_ptr<OfflineQueueStore> store,
                                               std::shared_ptr<OfflineRecordDrafts> drafts,
                                               std::shared_ptr<OfflineSyncEngine> engine)
    : StateNotifier(operations->state()),
      operations_(std::move(operations)),
      store_(std::move(store)),
      drafts_(std::move(drafts)),
      engine_(std::move(engine)) {
    operations_->listen(this, [this](const AsyncValue<OfflineOperationList>& value) { setState(value); });
}

// If a run is already under way, the engine waits for that one to end and does not start a second.
QCoro::Task<> OfflineQueueController::synchronize() {
    auto running = runOfflineQueueSync(engine_);
    co_await std::move(running);
}

QCoro::Task<> OfflineQueueController::retry(QString operationId) {
    // Copied before the first wait, because the controller may be gone by the time the store has
    // put the record back.
    const std::shared_ptr<OfflineSyncEngine> engine = engine_;
    if (const std::shared_ptr<OfflineQueueStore> store = store_) {
        // An exception here leaves the coroutine, so no sync starts for a record that was not put
        // back.
        auto retrying = store->retry(operationId);
        co_await std::move(retrying);
    }
    auto running = runOfflineQueueSync(engine);
    co_await std::move(running);
}

QCoro::Task<> OfflineQueueController::deleteDraft(QString operationId) {
    if (const std::shared_ptr<OfflineQueueStore> store = store_) {
        auto deleting = store->deleteDraft(operationId);
        co_await std::move(deleting);
    }
}

QCoro::Task<> OfflineQueueController::discardRefused(QString operationId) {
    if (const std::shared_ptr<OfflineQueueStore> store = store_) {
        auto discarding = store->discardRefused(operationId);
        co_await std::move(discarding);
    }
}

QCoro::Task<> OfflineQueueController::saveCommitment(domain::CreateCommitmentRequest request) {
    if (const std::shared_ptr<OfflineRecordDrafts> drafts = drafts_) {
        auto saving = drafts->createCommitment(std::move(request), true);
        co_await std::move(saving);
    }
}

const Provider<OfflineQueueController> offlineQueueControllerProvider{
    "offlineQueueControllerProvider", [](Ref& ref) {
        // Only the feed is watched. Its entry depends on the queue entry, so a change of account
        // reaches this controller through it, and the three reads below then fetch the new
        // account's objects.
        const std::shared_ptr<OfflineOperationsFeed> operations = ref.watch(offlineOperationsProvider);
        return std::make_shared<OfflineQueueController>(operations, ref.read(offlineQueueStoreProvider),
                                                        ref.read(offlineDraftsProvider),
                                                        ref.read(offlineSyncEngineProvider));
    }};

}  // namespace verdane
