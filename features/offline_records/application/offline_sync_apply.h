#pragma once
// What the sync engine writes into the account's local caches when the
// service confirms a batch: its goals, actions and commitments (a practice
// entry's document is written by the engine with the acknowledgement).
#include "core/di/provider.h"
#include "features/offline_records/application/offline_sync_engine.h"

#include <memory>

namespace verdane {

class OfflineQueueStore;

OfflineSyncApply offlineSyncApplyFor(Ref& ref, std::shared_ptr<OfflineQueueStore> queue);

}  // namespace verdane
