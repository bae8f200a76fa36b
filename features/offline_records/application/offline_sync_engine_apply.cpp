#include "features/offline_records/application/offline_sync_engine_apply.h"

#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/infrastructure/goal_datasources.h"
#include "features/verdane/infrastructure/verdane_local_datasource.h"

namespace verdane {
namespace {

const Json& offlineReceiptList(const Json& data, const char* name) {
    static const Json none = Json::array();
    const auto list = data.find(name);
    return list != data.end() && list->is_array() ? *list : none;
}

// The receipt's record with its creation time as its timestamp.
Json offlineReceiptTimestamped(Json record) {
    if (record.contains("createdAt") && !record["createdAt"].is_null()) {
        record["timestamp"] = record["createdAt"];
    }
    return record;
}

QCoro::Task<> applyOfflineReceipt(std::shared_ptr<GoalLocalDatasource> goals,
                                  std::shared_ptr<domain::ActionLocalDatasource> actions,
                                  std::shared_ptr<domain::CommitmentLocalDatasource> commitments, Json data) {
    for (const Json& goal : offlineReceiptList(data, "goals")) {
        auto caching = goals->cacheGoal(Goal::fromJson(goal));
        co_await std::move(caching);
    }
    QList<domain::ActionEntity> confirmed;
    for (const Json& action : offlineReceiptList(data, "actions")) {
        confirmed.push_back(domain::ActionEntity::fromJson(offlineReceiptTimestamped(action)));
    }
    if (!confirmed.isEmpty()) {
        auto merging = actions->mergeActions(std::move(confirmed));
        co_await std::move(merging);
    }
    for (const Json& commitment : offlineReceiptList(data, "commitments")) {
        auto adding = commitments->addCommitmentToCache(
            domain::CommitmentEntity::fromJson(offlineReceiptTimestamped(commitment)));
        co_await std::move(adding);
    }
}

}  // namespace

OfflineSyncApply offlineSyncCacheApply(std::shared_ptr<GoalLocalDatasource> goals,
                                       std::shared_ptr<domain::ActionLocalDatasource> actions,
                                       std::shared_ptr<domain::CommitmentLocalDatasource> commitments) {
    return [goals, actions, commitments](Json data, bool) {
        return applyOfflineReceipt(goals, actions, commitments, std::move(data));
    };
}

}  // namespace verdane
