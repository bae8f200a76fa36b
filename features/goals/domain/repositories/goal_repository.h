#pragma once
// What the goal and custom-seed controllers ask of their data. Failures are
// raised as failure values (Failure), as a rule.
#include "features/goals/domain/entities/goal_entities.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace verdane {

class GoalRepository {
public:
    virtual ~GoalRepository() = default;

    // The cached goals; the empty list instead of a failure.
    virtual QCoro::Task<QList<Goal>> getCachedGoals() = 0;
    // The complete download, cached; on a failure the cached goals when there are any.
    virtual QCoro::Task<QList<Goal>> getAllGoals() = 0;
    // The complete download, cached; never falls back on the cache.
    virtual QCoro::Task<QList<Goal>> refreshGoals() = 0;
    virtual QCoro::Task<Goal> createGoal(CreateGoalRequest request) = 0;
    virtual QCoro::Task<Goal> updateGoal(UpdateGoalRequest request) = 0;
    virtual QCoro::Task<Goal> completeGoal(QString goalId) = 0;
    virtual QCoro::Task<> deleteGoal(QString goalId) = 0;
    virtual QCoro::Task<> permanentlyDeleteGoal(QString goalId) = 0;
    virtual QCoro::Task<> restoreGoal(QString goalId) = 0;
};

class CustomSeedRepository {
public:
    virtual ~CustomSeedRepository() = default;

    // The service's list, cached; on a failure the cached seeds when there are any.
    virtual QCoro::Task<QList<CustomSeed>> getAllCustomSeeds() = 0;
    virtual QCoro::Task<CustomSeed> createCustomSeed(QString positiveName, std::optional<QString> negativeName) = 0;
    virtual QCoro::Task<> deleteCustomSeed(QString seedId) = 0;
};

}  // namespace verdane
