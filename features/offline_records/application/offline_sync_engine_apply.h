#pragma once
// The sync engine's apply over the account's caches: confirmed goals into the
// goal cache one by one before the acknowledgement; confirmed actions merged
// into the action cache and confirmed commitments written over their rows
// inside the acknowledgement's transaction. Actions and commitments take
// their creation time as their timestamp.
#include "features/offline_records/application/offline_sync_engine.h"

#include <memory>

namespace verdane {

class GoalLocalDatasource;
namespace domain {
class ActionLocalDatasource;
class CommitmentLocalDatasource;
}  // namespace domain

OfflineSyncApply offlineSyncCacheApply(std::shared_ptr<GoalLocalDatasource> goals,
                                       std::shared_ptr<domain::ActionLocalDatasource> actions,
                                       std::shared_ptr<domain::CommitmentLocalDatasource> commitments);

}  // namespace verdane
