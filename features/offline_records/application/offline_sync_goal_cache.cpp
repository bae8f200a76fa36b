/*
 * Converts a receipt's goals and caches them for one user, each write awaited before the next.
 */
#include "features/offline_records/application/offline_sync_goal_cache.h"

#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/infrastructure/goal_local_datasource_impl.h"

namespace verdane {

// Parameters are taken by value because the coroutine can outlive the caller's arguments while
// suspended.
QCoro::Task<> cacheConfirmedGoals(std::shared_ptr<StorageService> storage, QString userId, Json goals) {
    GoalLocalDatasourceImpl cache(std::move(storage), std::move(userId));
    for (const Json& goal : goals) {
        auto caching = cache.cacheGoal(Goal::fromJson(goal));
        co_await std::move(caching);
    }
}

}  // namespace verdane
