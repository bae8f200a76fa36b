#pragma once
// The actions repository: pages answer from the cache first, writes go to the
// service and then into the cache (best effort: a write the service accepted
// never fails because of the cache), and the complete list is downloaded as
// one consistent snapshot before it may replace the cache.
#include "features/verdane/domain/repositories/action_repository.h"
#include "features/verdane/domain/repositories/verdane_local_datasource.h"
#include "features/verdane/infrastructure/verdane_remote_datasource.h"

#include "core/network/snapshots/snapshot_read_budget.h"

#include <chrono>
#include <functional>
#include <memory>

namespace verdane::domain {

struct ActionRepositorySettings {
    // Completes when nobody holds the history read gate; fails once the gate is gone. None: no gate.
    std::function<QCoro::Task<>()> waitForIdle = {};
    // The read time of one snapshot attempt.
    std::chrono::milliseconds snapshotBudget = kSnapshotReadBudgetLimit;
};

class ActionRepositoryImpl : public ActionRepository {
public:
    ActionRepositoryImpl(std::shared_ptr<ActionLocalDatasource> local, std::shared_ptr<ActionRemoteDatasource> remote,
                         ActionRepositorySettings settings = {});

    QCoro::Task<ActionsPageResponse> getCachedActionsPage(int page = 1, int pageSize = 50) override;
    QCoro::Task<QList<ActionEntity>> synchronizeActions(int pageSize = 20) override;
    QCoro::Task<ActionEntity> getActionDetail(QString actionId) override;
    QCoro::Task<QList<ActionEntity>> searchActions(ActionSearchFilters filters) override;
    QCoro::Task<CreateActionResponse> createAction(CreateActionRequest request) override;
    QCoro::Task<> updateAction(UpdateActionRequest request) override;
    QCoro::Task<> deleteAction(QString actionId) override;
    QCoro::Task<QList<ActionEntity>> getCachedActions() override;
    QCoro::Task<ActionsPageResponse> getActions(bool forceRefresh = false, int page = 1, int pageSize = 50) override;

    // Grows by one each time getActions goes to the service.
    qint64 refreshGeneration() const;

    // Shared with running calls, which may outlive the repository.
    struct Parts;

private:
    std::shared_ptr<Parts> parts_;
};

}  // namespace verdane::domain
