#pragma once
// The per-user goal cache that the goal repository and the offline queue's
// delivery write.
#include "features/goals/domain/entities/goal_entities.h"

#include <QCoroTask>

namespace verdane {

class GoalLocalDatasource {
public:
    virtual ~GoalLocalDatasource() = default;
    // The empty list for no cache or an unreadable one.
    virtual QCoro::Task<QList<Goal>> getCachedGoals() = 0;
    // Replaces the whole cache and stamps the last-sync time.
    virtual QCoro::Task<> cacheGoals(QList<Goal> goals) = 0;
    // Replaces the goal of that id in place, or appends it.
    virtual QCoro::Task<> cacheGoal(Goal goal) = 0;
    virtual QCoro::Task<> deleteCachedGoal(QString goalId) = 0;
    // Removes the cache and the last-sync time.
    virtual QCoro::Task<> clearCache() = 0;
};

}  // namespace verdane
