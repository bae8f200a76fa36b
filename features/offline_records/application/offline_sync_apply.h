#pragma once
// What the sync engine writes into the account's local caches when the
// service confirms a batch: the goal cache of the key-value store just before
// the acknowledgement, the database caches inside its transaction.
#include "core/di/provider.h"
#include "features/offline_records/application/offline_sync_engine.h"

#include <memory>

namespace verdane {

class OfflineQueueStore;

// Collection of the practice entries the service confirmed, by entry id.
inline const QString practiceEntriesCollection = QStringLiteral("practice_entries");

OfflineSyncApply offlineSyncApplyFor(Ref& ref, std::shared_ptr<OfflineQueueStore> queue);

}  // namespace verdane
