/*
 * Passes the calls of both remote data sources straight to their REST services. The methods are
 * plain functions, not coroutines: each returns the service's own task, so results and failures
 * reach the awaiting repository unchanged. Nothing is cached, retried or translated here, and the
 * service pointers are used without a null check, so both must be set at construction.
 */
#include "features/goals/infrastructure/goal_api_service.h"
#include "features/goals/infrastructure/goal_datasources.h"

namespace verdane {

QCoro::Task<GoalsPageResponse> GoalRemoteDatasourceImpl::getAllGoals(int page, int) {
    return service_->getAllGoals(page);
}

// The request is a by-value parameter that is not used again, so it can be moved on.
QCoro::Task<Goal> GoalRemoteDatasourceImpl::createGoal(CreateGoalRequest request) {
    return service_->createGoal(std::move(request));
}

QCoro::Task<Goal> GoalRemoteDatasourceImpl::updateGoal(UpdateGoalRequest request) {
    return service_->updateGoal(std::move(request));
}

QCoro::Task<> GoalRemoteDatasourceImpl::deleteGoal(QString goalId) { return service_->deleteGoal(std::move(goalId)); }

QCoro::Task<> GoalRemoteDatasourceImpl::permanentlyDeleteGoal(QString goalId) {
    return service_->permanentlyDeleteGoal(std::move(goalId));
}

QCoro::Task<> GoalRemoteDatasourceImpl::restoreGoal(QString goalId) { return service_->restoreGoal(std::move(goalId)); }

QCoro::Task<QList<CustomSeed>> CustomSeedRemoteDatasourceImpl::getAllCustomSeeds() {
    return service_->getAllCustomSeeds();
}

QCoro::Task<CustomSeed> CustomSeedRemoteDatasourceImpl::createCustomSeed(QString positiveName,
                                                                         std::optional<QString> negativeName) {
    return service_->createCustomSeed(std::move(positiveName), std::move(negativeName));
}

QCoro::Task<> CustomSeedRemoteDatasourceImpl::deleteCustomSeed(QString seedId) {
    return service_->deleteCustomSeed(std::move(seedId));
}

}  // namespace verdane
