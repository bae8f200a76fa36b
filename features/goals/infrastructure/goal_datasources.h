/*
 * Puts interfaces between the repositories and the places their data comes from, with asynchronous
 * results throughout. The repositories hold these interfaces through shared pointers, so the
 * REST-backed classes below can be replaced without touching them. The goal cache's interface
 * comes from an included domain header, while the one for custom seeds is declared here.
 */
#pragma once
// The data sources the goal and custom-seed repositories talk to: the REST
// service (forwarded one to one) and the per-user caches.
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/domain/repositories/goal_local_datasource.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

// Declaring the services is enough here, as a shared_ptr to an incomplete type can be stored and
// moved; calling them needs the full definitions.
class CustomSeedApiService;
class GoalApiService;

class GoalRemoteDatasource {
public:
    virtual ~GoalRemoteDatasource() = default;
    // The service always asks for pages of 20; `pageSize` is not passed on.
    virtual QCoro::Task<GoalsPageResponse> getAllGoals(int page, int pageSize) = 0;
    // The returned goal is the one the repository caches, not the data in the request.
    virtual QCoro::Task<Goal> createGoal(CreateGoalRequest request) = 0;
    virtual QCoro::Task<Goal> updateGoal(UpdateGoalRequest request) = 0;
    virtual QCoro::Task<> deleteGoal(QString goalId) = 0;
    virtual QCoro::Task<> permanentlyDeleteGoal(QString goalId) = 0;
    // Yields no goal, so the repository has no record to put into its cache and clears it instead.
    virtual QCoro::Task<> restoreGoal(QString goalId) = 0;
};

class CustomSeedRemoteDatasource {
public:
    virtual ~CustomSeedRemoteDatasource() = default;
    virtual QCoro::Task<QList<CustomSeed>> getAllCustomSeeds() = 0;
    virtual QCoro::Task<CustomSeed> createCustomSeed(QString positiveName, std::optional<QString> negativeName) = 0;
    virtual QCoro::Task<> deleteCustomSeed(QString seedId) = 0;
};

class CustomSeedLocalDatasource {
public:
    virtual ~CustomSeedLocalDatasource() = default;
    virtual QCoro::Task<QList<CustomSeed>> getCachedCustomSeeds() = 0;
    // Replaces the stored list as a whole; nothing is merged with the seeds cached before.
    virtual QCoro::Task<> cacheCustomSeeds(QList<CustomSeed> seeds) = 0;
};

class GoalRemoteDatasourceImpl : public GoalRemoteDatasource {
public:
    // `service` must not be null, since each method dereferences it directly.
    explicit GoalRemoteDatasourceImpl(std::shared_ptr<GoalApiService> service) : service_(std::move(service)) {}
    QCoro::Task<GoalsPageResponse> getAllGoals(int page, int pageSize) override;
    QCoro::Task<Goal> createGoal(CreateGoalRequest request) override;
    QCoro::Task<Goal> updateGoal(UpdateGoalRequest request) override;
    QCoro::Task<> deleteGoal(QString goalId) override;
    QCoro::Task<> permanentlyDeleteGoal(QString goalId) override;
    QCoro::Task<> restoreGoal(QString goalId) override;

private:
    std::shared_ptr<GoalApiService> service_;
};

class CustomSeedRemoteDatasourceImpl : public CustomSeedRemoteDatasource {
public:
    explicit CustomSeedRemoteDatasourceImpl(std::shared_ptr<CustomSeedApiService> service)
        : service_(std::move(service)) {}
    QCoro::Task<QList<CustomSeed>> getAllCustomSeeds() override;
    QCoro::Task<CustomSeed> createCustomSeed(QString positiveName, std::optional<QString> negativeName) override;
    QCoro::Task<> deleteCustomSeed(QString seedId) override;

private:
    std::shared_ptr<CustomSeedApiService> service_;
};

}  // namespace verdane
