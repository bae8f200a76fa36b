#include "features/offline_records/application/offline_sync_engine_apply.h"

#include "core/platform/blocking_work.h"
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

// The receipt read into cache records, on a worker: a receipt of 1,000 records
// is too much JSON to read on the UI thread between two frames.
struct OfflineReceiptRecords {
    QList<Goal> goals;
    QList<domain::ActionEntity> actions;
    QList<domain::CommitmentEntity> commitments;
};

OfflineReceiptRecords readOfflineReceipt(const Json& data) {
    OfflineReceiptRecords records;
    for (const Json& goal : offlineReceiptList(data, "goals")) {
        records.goals.push_back(Goal::fromJson(goal));
    }
    for (const Json& action : offlineReceiptList(data, "actions")) {
        records.actions.push_back(domain::ActionEntity::fromJson(offlineReceiptTimestamped(action)));
    }
    for (const Json& commitment : offlineReceiptList(data, "commitments")) {
        records.commitments.push_back(domain::CommitmentEntity::fromJson(offlineReceiptTimestamped(commitment)));
    }
    return records;
}

QCoro::Task<> applyOfflineReceipt(std::shared_ptr<GoalLocalDatasource> goals,
                                  std::shared_ptr<domain::ActionLocalDatasource> actions,
                                  std::shared_ptr<domain::CommitmentLocalDatasource> commitments, Json data) {
    auto reading = runBlocking([data = std::move(data)] { return readOfflineReceipt(data); });
    OfflineReceiptRecords records = co_await std::move(reading);
    for (Goal& goal : records.goals) {
        auto caching = goals->cacheGoal(std::move(goal));
        co_await std::move(caching);
    }
    if (!records.actions.isEmpty()) {
        auto merging = actions->mergeActions(std::move(records.actions));
        co_await std::move(merging);
    }
    for (domain::CommitmentEntity& commitment : records.commitments) {
        auto adding = commitments->addCommitmentToCache(std::move(commitment));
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
