#pragma once
// The action, commitment and goal repositories of a signed-in user: every
// create goes into the offline queue with an id made here and returns at once;
// edits and deletes of records that exist only as queued drafts stay away from
// the service; a queued record cannot be completed before it is synchronised;
// and every read shows the queued records as if the service had them.
#include "features/goals/domain/repositories/goal_repository.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "features/verdane/domain/repositories/action_repository.h"
#include "features/verdane/domain/repositories/commitment_repository.h"

#include <functional>
#include <memory>

namespace verdane {

// Runs after each online change of an action or commitment (never for drafts).
using OfflineRepositoryChanged = std::function<void()>;

class OfflineActionRepository : public domain::ActionRepository {
public:
    OfflineActionRepository(std::shared_ptr<domain::ActionRepository> online,
                            std::shared_ptr<OfflineRecordDrafts> drafts, OfflineRepositoryChanged onChanged = {});

    QCoro::Task<domain::ActionsPageResponse> getCachedActionsPage(int page = 1, int pageSize = 50) override;
    QCoro::Task<QList<domain::ActionEntity>> synchronizeActions(int pageSize = 20) override;
    QCoro::Task<domain::ActionEntity> getActionDetail(QString actionId) override;
    QCoro::Task<QList<domain::ActionEntity>> searchActions(domain::ActionSearchFilters filters) override;
    QCoro::Task<domain::CreateActionResponse> createAction(domain::CreateActionRequest request) override;
    QCoro::Task<> updateAction(domain::UpdateActionRequest request) override;
    QCoro::Task<> deleteAction(QString actionId) override;
    QCoro::Task<QList<domain::ActionEntity>> getCachedActions() override;
    QCoro::Task<domain::ActionsPageResponse> getActions(bool forceRefresh = false, int page = 1,
                                                        int pageSize = 50) override;

private:
    QCoro::Task<QList<domain::ActionEntity>> overlay(QList<domain::ActionEntity> list);

    std::shared_ptr<domain::ActionRepository> online_;
    std::shared_ptr<OfflineRecordDrafts> drafts_;
    OfflineRepositoryChanged onChanged_;
};

class OfflineCommitmentRepository : public domain::CommitmentRepository {
public:
    OfflineCommitmentRepository(std::shared_ptr<domain::CommitmentRepository> online,
                                std::shared_ptr<OfflineRecordDrafts> drafts, OfflineRepositoryChanged onChanged = {});

    QCoro::Task<> completeCommitment(QString commitmentId) override;
    QCoro::Task<> deleteCommitment(QString commitmentId) override;
    QCoro::Task<domain::CreateCommitmentResponse> createCommitment(domain::CreateCommitmentRequest request) override;
    QCoro::Task<QList<domain::CommitmentEntity>> getCommitments(bool forceRefresh = false) override;
    QCoro::Task<QList<domain::CommitmentEntity>> getCachedCommitments() override;

private:
    QCoro::Task<QList<domain::CommitmentEntity>> overlay(QList<domain::CommitmentEntity> list);

    std::shared_ptr<domain::CommitmentRepository> online_;
    std::shared_ptr<OfflineRecordDrafts> drafts_;
    OfflineRepositoryChanged onChanged_;
};

class OfflineGoalRepository : public GoalRepository {
public:
    OfflineGoalRepository(std::shared_ptr<GoalRepository> online, std::shared_ptr<OfflineRecordDrafts> drafts);

    QCoro::Task<QList<Goal>> getCachedGoals() override;
    QCoro::Task<QList<Goal>> getAllGoals() override;
    QCoro::Task<QList<Goal>> refreshGoals() override;
    QCoro::Task<Goal> createGoal(CreateGoalRequest request) override;
    QCoro::Task<Goal> updateGoal(UpdateGoalRequest request) override;
    QCoro::Task<Goal> completeGoal(QString goalId) override;
    QCoro::Task<> deleteGoal(QString goalId) override;
    QCoro::Task<> permanentlyDeleteGoal(QString goalId) override;
    QCoro::Task<> restoreGoal(QString goalId) override;

private:
    QCoro::Task<QList<Goal>> overlay(QList<Goal> list);

    std::shared_ptr<GoalRepository> online_;
    std::shared_ptr<OfflineRecordDrafts> drafts_;
};

}  // namespace verdane
