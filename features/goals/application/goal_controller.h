#pragma once
// Owns the app's one goal list: loads the cache and then the complete
// download, keeps the list filtered, runs the goal operations through the
// repository and publishes a success code or a failure after each.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/goals/application/goal_state.h"
#include "features/goals/domain/repositories/goal_repository.h"

#include <QCoroTask>

#include <exception>
#include <memory>

namespace verdane {

class GoalController : public StateNotifier<GoalState> {
public:
    // Starts loadGoals; `isLoading` is already true when this returns.
    explicit GoalController(std::shared_ptr<GoalRepository> repository);

    // The cached goals, then the complete downloaded list. A failure is recorded
    // only while no goal is shown.
    QCoro::Task<> loadGoals();
    // Downloads the complete list again; never fails. With `isManualRefresh` the
    // success code "goals_refresh_success" is set.
    QCoro::Task<> refreshGoals(bool isManualRefresh = false);
    // Re-reads the cached goals only.
    QCoro::Task<> reloadLocalData();
    void setFilter(GoalFilter filter);

    QCoro::Task<bool> createGoal(CreateGoalRequest request);
    QCoro::Task<bool> updateGoal(UpdateGoalRequest request);
    QCoro::Task<> completeGoal(QString goalId);
    // Deletes, then reloads; a failed reload keeps the goals shown before.
    QCoro::Task<> deleteGoal(QString goalId);
    QCoro::Task<> permanentlyDeleteGoal(QString goalId);
    // Restores, then reloads; a failed reload keeps the goals shown before.
    QCoro::Task<> restoreGoal(QString goalId);

    void clearSuccessMessage();
    void clearError();

private:
    QCoro::Task<> changeDeletedFlag(QString goalId, bool deleted);
    // An operation of the list starts: loading, no failure shown.
    void beginOperation();
    // It failed: loading ends and the failure is shown in the words the user reads.
    void failOperation(const std::exception_ptr& error);
    QString goalName(const QString& goalId) const;

    std::shared_ptr<GoalRepository> repository_;
    OwnedTasks tasks_;
};

}  // namespace verdane
