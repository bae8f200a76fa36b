#pragma once
// Creates and edits actions, commitments and goals as queued drafts of the
// offline queue, with ids made here (UUID v4) and the creation time fixed on
// this device, and reads the queue back as records. Also answers which queued
// operation owns a record id, directly or inside a queued practice entry.
#include "features/offline_records/infrastructure/offline_queue_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class ActionEntity;
class CommitmentEntity;
class CreateActionRequest;
class CreateCommitmentRequest;
class CreateGoalRequest;
class Goal;
class UpdateActionRequest;
class UpdateGoalRequest;

class OfflineRecordDrafts {
public:
    explicit OfflineRecordDrafts(std::shared_ptr<OfflineQueueStore> store);

    const std::shared_ptr<OfflineQueueStore>& store() const { return store_; }
    const QString& userId() const { return store_->userId(); }

    QCoro::Task<ActionEntity> createAction(CreateActionRequest request, bool requireExisting = false);
    QCoro::Task<> updateAction(UpdateActionRequest request);
    QCoro::Task<CommitmentEntity> createCommitment(CreateCommitmentRequest request, bool requireExisting = false);
    QCoro::Task<Goal> createGoal(CreateGoalRequest request, bool requireExisting = false);
    QCoro::Task<Goal> updateGoal(UpdateGoalRequest request);

    // The queued operation that holds the record, or none (a server record).
    QCoro::Task<std::optional<OfflineOperation>> ownerOf(QString recordId);
    // The owner when it may be edited here; refuses a sent, frozen or practice-entry owner.
    QCoro::Task<std::optional<OfflineOperation>> editableOwner(QString recordId);
    QCoro::Task<> remove(QString recordId);

    // The projections of that type, those inside practice entries included, in queue order.
    QCoro::Task<std::vector<Json>> projections(OfflineEntityType type);
    QCoro::Task<std::vector<ActionEntity>> actions();
    QCoro::Task<std::vector<CommitmentEntity>> commitments();
    QCoro::Task<std::vector<Goal>> goals();

private:
    std::shared_ptr<OfflineQueueStore> store_;
};

}  // namespace verdane
