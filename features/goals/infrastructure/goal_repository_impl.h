#pragma once
// The goal and custom-seed repositories over the remote and local data
// sources. Goals are downloaded only as a complete, consistent snapshot: a
// list that changed while its pages were read never replaces the cache.
// Every failure is raised as a failure value (Failure).
#include "core/error/failure.h"
#include "features/goals/domain/repositories/goal_repository.h"
#include "features/goals/infrastructure/goal_api_service.h"
#include "features/goals/infrastructure/goal_datasources.h"

#include <memory>

namespace verdane {

// The snapshot rules: at most this many attempts and pages.
inline constexpr int goalSnapshotAttempts = 2;
inline constexpr qint64 goalSnapshotPageLimit = 10000;

// A download whose pages disagree with each other. Not an AppException.
class InconsistentGoalSnapshot : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return QStringLiteral("InconsistentGoalSnapshot: ") + message(); }
};

// Held by shared_ptr only: a call that has started keeps the repository (and
// its data sources) until it ends, though the provider that made it has gone.
class GoalRepositoryImpl : public GoalRepository, public std::enable_shared_from_this<GoalRepositoryImpl> {
public:
    GoalRepositoryImpl(std::shared_ptr<GoalRemoteDatasource> remote, std::shared_ptr<GoalLocalDatasource> local);

    QCoro::Task<QList<Goal>> getCachedGoals() override;
    QCoro::Task<QList<Goal>> getAllGoals() override;
    QCoro::Task<QList<Goal>> refreshGoals() override;
    QCoro::Task<Goal> createGoal(CreateGoalRequest request) override;
    QCoro::Task<Goal> updateGoal(UpdateGoalRequest request) override;
    // Sends only the id and the status "COMPLETED".
    QCoro::Task<Goal> completeGoal(QString goalId) override;
    // The service's change, then the whole cache goes (the next load downloads it again).
    QCoro::Task<> deleteGoal(QString goalId) override;
    QCoro::Task<> restoreGoal(QString goalId) override;
    QCoro::Task<> permanentlyDeleteGoal(QString goalId) override;

    const std::shared_ptr<GoalLocalDatasource>& local() const { return local_; }

private:
    QCoro::Task<QList<Goal>> downloadCompleteSnapshot();
    QCoro::Task<QList<Goal>> downloadAttempt();
    QCoro::Task<QList<Goal>> downloadAndCache();

    std::shared_ptr<GoalRemoteDatasource> remote_;
    std::shared_ptr<GoalLocalDatasource> local_;
};

// Held by shared_ptr only, as GoalRepositoryImpl.
class CustomSeedRepositoryImpl : public CustomSeedRepository,
                                 public std::enable_shared_from_this<CustomSeedRepositoryImpl> {
public:
    CustomSeedRepositoryImpl(std::shared_ptr<CustomSeedRemoteDatasource> remote,
                             std::shared_ptr<CustomSeedLocalDatasource> local);

    QCoro::Task<QList<CustomSeed>> getAllCustomSeeds() override;
    // Creates, then refreshes the list and its cache.
    QCoro::Task<CustomSeed> createCustomSeed(QString positiveName, std::optional<QString> negativeName) override;
    QCoro::Task<> deleteCustomSeed(QString seedId) override;

private:
    std::shared_ptr<CustomSeedRemoteDatasource> remote_;
    std::shared_ptr<CustomSeedLocalDatasource> local_;
};

// The failure value of a goal operation's error.
Failure goalFailureOf(const std::exception_ptr& error);
// The failure value of a custom-seed operation's error.
Failure customSeedFailureOf(const std::exception_ptr& error);

}  // namespace verdane
