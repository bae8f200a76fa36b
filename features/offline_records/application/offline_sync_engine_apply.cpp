#include "features/offline_records/application/offline_sync_engine_apply.h"

#include "core/json/json_text_reader.h"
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

// Each element's text read into an `Entity` through one field set used again
// for every element; false at the first that the walk leaves to the document's reader.
template <typename Entity>
bool readEntityTexts(const std::vector<std::string_view>& texts, QList<Entity>& entities) {
    json_text::ObjectFields fields(Entity::fieldKeys());
    entities.reserve(qsizetype(texts.size()));
    for (const std::string_view text : texts) {
        if (fields.read(json_text::bytesOf(text), json_text::bytesOf(text) + text.size()) == nullptr) {
            return false;
        }
        entities.push_back(Entity::fromFields(fields));
    }
    return true;
}

// The same records read from the texts of the receipt's elements; nothing
// when an element is one to leave to the document's reader.
std::optional<OfflineReceiptRecords> readOfflineReceiptText(const OfflineReceiptLists& receipt) {
    OfflineReceiptRecords records;
    for (const std::string_view goal : receipt.goals) {
        std::optional<Json> document = json::parse(goal);
        if (!document) {
            return std::nullopt;
        }
        records.goals.push_back(Goal::fromJson(*document));
    }
    if (!readEntityTexts(receipt.actions, records.actions) || !readEntityTexts(receipt.commitments, records.commitments)) {
        return std::nullopt;
    }
    return records;
}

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
        .readText = [](const OfflineReceiptLists& receipt) -> std::optional<std::any> {
            std::optional<OfflineReceiptRecords> records = readOfflineReceiptText(receipt);
            return records ? std::optional<std::any>(std::move(*records)) : std::nullopt;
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
