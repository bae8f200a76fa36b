#pragma once
// The offline stores and the sync engine in the container, one set per
// signed-in account and none (null) for a guest or a signed-out user.
#include "core/di/provider.h"

namespace verdane {

class AccountDocumentStore;
class OfflineAccountStores;
class OfflineImageCopies;
class OfflineOperationsFeed;
class OfflineQueueStore;
class OfflineRecordDrafts;
class OfflineRecordOwners;
class OfflineRecordQueue;
class OfflineSyncEngine;

// The set of the account currently served; internal to these providers.
extern const Provider<OfflineAccountStores> offlineAccountStoresProvider;

extern const Provider<OfflineQueueStore> offlineQueueStoreProvider;
// The same queue, for the features that queue records of their own or read it.
extern const Provider<OfflineRecordQueue> offlineRecordQueueProvider;
// The image copies of the queue's account; null without a queue.
extern const Provider<OfflineImageCopies> offlineImageCopiesProvider;
extern const Provider<AccountDocumentStore> accountDocumentStoreProvider;
extern const Provider<OfflineRecordDrafts> offlineDraftsProvider;
// The same drafts, for the features that only ask who owns a record.
extern const Provider<OfflineRecordOwners> offlineRecordOwnersProvider;
// The ordered list of queued operations; one empty list without a store.
extern const Provider<OfflineOperationsFeed> offlineOperationsProvider;
extern const Provider<OfflineSyncEngine> offlineSyncEngineProvider;

}  // namespace verdane
