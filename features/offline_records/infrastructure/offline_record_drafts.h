#pragma once
// Creates and edits actions, commitments and goals as queued drafts of the
// offline queue, with ids made here (UUID v4) and the creation time fixed on
// this device, and reads the queue back as records. Also answers which queued
// operation owns a record id, directly or inside a queued practice entry.
// A record the service refused for good (BLOCKED) may be edited or discarded
// even when it was sent: the edit queues it anew.
#include "features/goals/domain/entities/goal_entities.h"
#include "features/offline_records/domain/offline_record_owners.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class OfflineRecordDrafts : public OfflineRecordOwners {
public:
    explicit OfflineRecordDrafts(std::shared_ptr<OfflineQueueStore> store);

    const QString& userId() const { return store_->userId(); }

    QCoro::Task<domain::ActionEntity> createAction(domain::CreateActionRequest request, bool requireExisting = false);
    QCoro::Task<> updateAction(domain::UpdateActionRequest request);
    QCoro::Task<domain::CommitmentEntity> createCommitment(domain::CreateCommitmentRequest request,
                                                           bool requireExisting = false);
    QCoro::Task<Goal> createGoal(CreateGoalRequest request, bool requireExisting = false);
    QCoro::Task<Goal> updateGoal(UpdateGoalRequest request);

    QCoro::Task<std::optional<OfflineOperation>> ownerOf(QString recordId) override;
    // The owner when it may be edited here; refuses a sent, frozen or practice-entry owner.
    QCoro::Task<std::optional<OfflineOperation>> editableOwner(QString recordId);
    QCoro::Task<> remove(QString recordId);

    // The projections of that type, those inside practice entries included, in queue order.
    QCoro::Task<std::vector<Json>> projections(OfflineEntityType type);
    QCoro::Task<std::vector<domain::ActionEntity>> actions();
    QCoro::Task<std::vector<domain::CommitmentEntity>> commitments();
    QCoro::Task<std::vector<Goal>> goals();

private:
    std::shared_ptr<OfflineQueueStore> store_;
};

}  // namespace verdane
