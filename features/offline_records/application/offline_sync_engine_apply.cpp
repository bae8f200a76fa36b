#include "features/offline_records/application/offline_sync_engine_apply.h"

#include "core/json/json_text_reader.h"
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/domain/repositories/goal_local_datasource.h"
#include "features/verdane/domain/repositories/verdane_local_datasource.h"

namespace verdane {
namespace {

const Json& offlineReceiptList(const Json& data, const char* name) {
    static const Json none = Json::array();
    const auto list = data.find(name);
    return list != data.end() && list->is_array() ? *list : none;
}

// The receipt read into cache records, on the transport's worker: a receipt of
// 1,000 records is too much JSON to read on the UI thread between two frames.
// Each record is filed under its creation time (the check of the receipt
// requires one), so its "timestamp" is never read and the record is read in place.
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
        records.actions.push_back(domain::ActionEntity::fromJson(action));
    }
    for (const Json& commitment : offlineReceiptList(data, "commitments")) {
        records.commitments.push_back(domain::CommitmentEntity::fromJson(commitment));
    }
    return records;
}

// The records taken from the receipt's elements as the check walks them: an
// action or a commitment from the members the walk read, a goal from its text.
class OfflineReceiptTextRecords : public OfflineReceiptTextReader {
public:
    std::span<const std::string_view> keys(OfflineEntityType type) const override {
        switch (type) {
            case OfflineEntityType::action:
                return domain::ActionEntity::fieldKeys();
            case OfflineEntityType::commitment:
                return domain::CommitmentEntity::fieldKeys();
            default:
                return {};
        }
    }

    bool element(OfflineEntityType type, const json_text::ObjectFields& fields, std::string_view text) override {
        switch (type) {
            case OfflineEntityType::action:
                records_.actions.push_back(domain::ActionEntity::fromFields(fields));
                return true;
            case OfflineEntityType::commitment:
                records_.commitments.push_back(domain::CommitmentEntity::fromFields(fields));
                return true;
            case OfflineEntityType::goal: {
                const std::optional<Json> document = json::parse(text);
                if (!document) {
                    return false;
                }
                records_.goals.push_back(Goal::fromJson(*document));
                return true;
            }
            case OfflineEntityType::practiceEntry:
                break;
        }
        return false;
    }

    void restart(OfflineEntityType type) override {
        switch (type) {
            case OfflineEntityType::action:
                records_.actions.clear();
                break;
            case OfflineEntityType::commitment:
                records_.commitments.clear();
                break;
            case OfflineEntityType::goal:
                records_.goals.clear();
                break;
            case OfflineEntityType::practiceEntry:
                break;
        }
    }

    std::any records() override { return std::move(records_); }

private:
    OfflineReceiptRecords records_;
};

// The goals go into their cache now; the actions, then the commitments, are
// written by the step the acknowledgement's transaction runs.
QCoro::Task<std::function<void(DatabaseSession&)>> writeOfflineReceipt(
    std::shared_ptr<GoalLocalDatasource> goals, std::shared_ptr<domain::ActionLocalDatasource> actions,
    std::shared_ptr<domain::CommitmentLocalDatasource> commitments, OfflineReceiptRecords records) {
    for (Goal& goal : records.goals) {
        auto caching = goals->cacheGoal(std::move(goal));
        co_await std::move(caching);
    }
    domain::CacheWriteStep actionWrites;
    if (!records.actions.isEmpty()) {
        actionWrites = actions->mergeActionsStep(std::move(records.actions));
    }
    domain::CacheWriteStep commitmentWrites;
    if (!records.commitments.isEmpty()) {
        commitmentWrites = commitments->addCommitmentsStep(std::move(records.commitments));
    }
    co_return [actionWrites, commitmentWrites](DatabaseSession& session) {
        if (actionWrites) {
            actionWrites(session);
        }
        if (commitmentWrites) {
            commitmentWrites(session);
        }
    };
}

}  // namespace

OfflineSyncApply offlineSyncCacheApply(std::shared_ptr<GoalLocalDatasource> goals,
                                       std::shared_ptr<domain::ActionLocalDatasource> actions,
                                       std::shared_ptr<domain::CommitmentLocalDatasource> commitments) {
    return OfflineSyncApply{
        .read = [](const Json& data, bool) -> std::any { return readOfflineReceipt(data); },
        .textReader = []() -> std::unique_ptr<OfflineReceiptTextReader> {
            return std::make_unique<OfflineReceiptTextRecords>();
        },
        .write =
            [goals, actions, commitments](std::any read) {
                auto* records = std::any_cast<OfflineReceiptRecords>(&read);
                return writeOfflineReceipt(goals, actions, commitments,
                                           records != nullptr ? std::move(*records) : OfflineReceiptRecords{});
            },
    };
}

}  // namespace verdane
