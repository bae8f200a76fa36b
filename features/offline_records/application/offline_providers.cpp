/*
 * Builds the container entries for the offline queue, its drafts, documents, image copies, feed
 * and sync engine from one shared set of account stores. The set follows the current user id; the
 * queue and document entries also make it serve that id before they take anything from it. The
 * drafts, feed and engine entries watch the queue entry first, so the set is already on the right
 * account when they read their part. An account change thus rebuilds them through the queue entry.
 */
#include "features/offline_records/application/offline_providers.h"

#include "core/database/account_document_store.h"
#include "core/database/database_provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/media/media_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/goals/application/goal_providers.h"
#include "features/offline_records/application/offline_account_stores.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_sync_engine_apply.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "features/verdane/application/verdane_providers.h"

namespace verdane {

namespace {

// The account's set after following the current user id.
std::shared_ptr<OfflineAccountStores> servedOfflineAccount(Ref& ref) {
    // Watching the id rebuilds the calling provider on a change of user, while the set itself is
    // only read. The call to serve makes the result right even if this runs before the set's own
    // listener, so serve has to cope with getting the same id more than once.
    const std::shared_ptr<QString> userId = ref.watch(currentUserIdProvider);
    const std::shared_ptr<OfflineAccountStores> stores = ref.read(offlineAccountStoresProvider);
    stores->serve(*userId);
    return stores;
}

}  // namespace

const Provider<OfflineAccountStores> offlineAccountStoresProvider{
    "offlineAccountStoresProvider", [](Ref& ref) {
        // The database is read, not watched, so this entry does not depend on later changes of
        // that provider.
        auto stores = std::make_shared<OfflineAccountStores>(ref.read(databaseProvider));
        // A change of account ends the old set at once, not on the next read.
        ProviderContainer* container = &ref.container();
        // The subscription is handed to the set itself. A strong pointer in the listener could
        // therefore keep the set alive through its own subscription; the weak one turns a late
        // call into a no-op.
        const std::weak_ptr<OfflineAccountStores> followed = stores;
        stores->follow(ref.listen(currentUserIdProvider, [container, followed] {
            if (const std::shared_ptr<OfflineAccountStores> current = followed.lock()) {
                current->serve(*container->read(currentUserIdProvider));
            }
        }));
        return stores;
    }};

const Provider<OfflineQueueStore> offlineQueueStoreProvider{
    "offlineQueueStoreProvider", [](Ref& ref) { return servedOfflineAccount(ref)->queue(); }};

const Provider<OfflineRecordQueue> offlineRecordQueueProvider{
    "offlineRecordQueueProvider",
    [](Ref& ref) -> std::shared_ptr<OfflineRecordQueue> { return ref.watch(offlineQueueStoreProvider); }};

const Provider<OfflineImageCopies> offlineImageCopiesProvider{
    "offlineImageCopiesProvider", [](Ref& ref) -> std::shared_ptr<OfflineImageCopies> {
        // Takes the user id from the queue rather than from the sign-in state, so the copies and
        // the queue cannot belong to different accounts.
        const std::shared_ptr<OfflineQueueStore> queue = ref.watch(offlineQueueStoreProvider);
        return queue ? std::make_shared<OfflineAccountImages>(queue->userId()) : nullptr;
    }};

const Provider<AccountDocumentStore> accountDocumentStoreProvider{
    "accountDocumentStoreProvider", [](Ref& ref) { return servedOfflineAccount(ref)->documents(); }};

const Provider<OfflineRecordDrafts> offlineDraftsProvider{"offlineDraftsProvider", [](Ref& ref) {
                                                              // The value is not used here. The watch brings the
                                                              // set to the current account before drafts() is
                                                              // called, and rebuilds this entry when the queue
                                                              // entry changes.
                                                              ref.watch(offlineQueueStoreProvider);
                                                              return ref.read(offlineAccountStoresProvider)->drafts();
                                                          }};

const Provider<OfflineRecordOwners> offlineRecordOwnersProvider{
    "offlineRecordOwnersProvider",
    [](Ref& ref) -> std::shared_ptr<OfflineRecordOwners> { return ref.watch(offlineDraftsProvider); }};

const Provider<OfflineOperationsFeed> offlineOperationsProvider{
    "offlineOperationsProvider", [](Ref& ref) {
        // Same order as for the drafts: the queue entry first, then the feed of the set it has
        // just served. There is no null check, since the feed also exists without a store.
        ref.watch(offlineQueueStoreProvider);
        return ref.read(offlineAccountStoresProvider)->operations();
    }};

const Provider<OfflineSyncEngine> offlineSyncEngineProvider{
    "offlineSyncEngineProvider", [](Ref& ref) -> std::shared_ptr<OfflineSyncEngine> {
        // No queue means no account, and callers must accept a null engine.
        if (!ref.watch(offlineQueueStoreProvider)) {
            return nullptr;
        }
        // The services are read, not watched, so only a change of the queue entry rebuilds this
        // one.
        const std::shared_ptr<OfflineAccountStores> stores = ref.read(offlineAccountStoresProvider);
        const std::shared_ptr<HttpClient> client = ref.read(httpClientProvider);
        const std::shared_ptr<FileApiService> files = ref.read(fileApiServiceProvider);
        const std::shared_ptr<DiagnosticStore> diagnostics = ref.read(diagnosticStoreProvider);
        const std::shared_ptr<GoalCacheOpener> goals = ref.read(goalCacheOpenerProvider);
        const std::shared_ptr<ActionCacheOpener> actions = ref.read(actionCacheOpenerProvider);
        const std::shared_ptr<CommitmentCacheOpener> commitments = ref.read(commitmentCacheOpenerProvider);
        // The factory captures these locals by reference, so engine() must call it before it
        // returns and must not store it.
        return stores->engine([&](std::shared_ptr<OfflineQueueStore> queue) {
            // Read before the queue is moved into the engine below; the three caches are opened
            // for this same user.
            const QString userId = queue->userId();
            OfflineSyncApply apply =
                offlineSyncCacheApply((*goals)(userId), (*actions)(userId), (*commitments)(userId));
            return std::make_shared<OfflineSyncEngine>(std::move(queue), client, files, std::move(apply), diagnostics);
        });
    }};

}  // namespace verdane
