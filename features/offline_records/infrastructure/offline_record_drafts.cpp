/*
 * Turns create and edit requests into drafts saved in the queue store and turns the stored
 * operations back into records. A create fills in a missing id and time, validates, and saves two
 * documents under the record's id: the request itself as payload and the record to show as
 * projection. An edit first asks editableOwner for the stored operation, lays its changes over
 * that payload and runs the matching create again, so both share one path of validation and
 * saving. Reads go through projections, which also looks inside practice entries. The only state
 * is the shared store, which coroutines copy before their first suspension if they use it later.
 */
#include "features/offline_records/infrastructure/offline_record_drafts.h"

#include "core/error/platform_errors.h"
#include "core/platform/local_time.h"
#include "features/offline_records/domain/offline_operation_conflict.h"

#include <QUuid>

namespace verdane {
namespace {

QString newOfflineRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Overwrites the draft's fields with those of the edit that are not null.
void overlayOfflineEdit(Json& payload, const Json& edit) {
    for (const auto& [key, value] : edit.items()) {
        // Null means "leave this field as it is": a payload {a: 1, b: 2} overlaid with {a: null,
        // b: 3} becomes {a: 1, b: 3}. An edit therefore can't clear a field by sending null.
        if (!value.is_null()) {
            payload[key] = value;
        }
    }
}

// Looks through the array named `list` for an object whose `key` is a string equal to `id`. A list
// that is absent or not an array, and elements of another shape, count as no match rather than as
// an error.
bool offlineListHolds(const Json& projection, const char* list, const char* key, const QString& id) {
    const auto found = projection.find(list);
    if (found == projection.end() || !found->is_array()) {
        return false;
    }
    for (const Json& element : *found) {
        // The checks run from left to right, so the value is read as a string only once it is
        // known to exist and to be one; get would throw on a number or null.
        if (element.is_object() && element.contains(key) && element[key].is_string() &&
            json::toQt(element[key].get<std::string>()) == id) {
            return true;
        }
    }
    return false;
}

// Maps the one flag the creates take to the two the store knows. It is false for a new record and
// true when updateAction or updateGoal re-enters the create.
OfflineDraftOptions offlineDraftOptions(QStringList dependencyIds, QStringList attachments, bool requireExisting) {
    OfflineDraftOptions options;
    options.dependencyIds = std::move(dependencyIds);
    options.attachments = std::move(attachments);
    options.requireExisting = requireExisting;
    // Only an edit may revise a record the service refused.
    options.reviseRefused = requireExisting;
    return options;
}

}  // namespace

OfflineRecordDrafts::OfflineRecordDrafts(std::shared_ptr<OfflineQueueStore> store) : store_(std::move(store)) {}

// Saves the action as a draft and returns the entity built from the same data as the projection.
// Validation throws before saveDraft is called, so a refused request leaves the queue untouched.
QCoro::Task<domain::ActionEntity> OfflineRecordDrafts::createAction(domain::CreateActionRequest request,
                                                                    bool requireExisting) {
    const std::shared_ptr<OfflineQueueStore> store = store_;
    // The id and the creation time are written into the request before it is serialized, so
    // payload and projection carry the same values and a later edit finds them in the stored
    // payload.
    if (!request.actionId) {
        request.actionId = newOfflineRecordId();
    }
    if (!request.createdAt) {
        request.createdAt = localTime::fromMSecsSinceEpoch(store->now());
    }
    if (request.title.trimmed().isEmpty() || request.seedIds.isEmpty()) {
        throw OfflineOperationConflict(QStringLiteral("ACTION_INVALID"), QStringLiteral("请填写行为并选择种子"));
    }
    const Json payload = request.toJson();
    // The user id, the time in milliseconds and the local image paths are added to a copy. They
    // serve the projection alone, and the payload stays the plain request.
    Json source = payload;
    source["userId"] = json::toStd(store->userId());
    source["timestamp"] = request.createdAt->toMSecsSinceEpoch();
    source["localImagePaths"] = json::fromStringList(request.localImagePaths);
    const domain::ActionEntity entity = domain::ActionEntity::fromJson(source);
    // The goals the action names become its dependencies, and its local images become the
    // operation's attachments.
    auto saving = store->saveDraft(payload, entity.toJson(), entity.id, OfflineEntityType::action,
                                   offlineDraftOptions(request.goalIds, request.localImagePaths, requireExisting));
    co_await std::move(saving);
    co_return entity;
}

// Rebuilds the whole create request from the stored payload plus the edit and saves it again. It
// throws StateError when the queue holds no such record, and passes on the conflicts editableOwner
// raises.
QCoro::Task<> OfflineRecordDrafts::updateAction(domain::UpdateActionRequest request) {
    auto finding = editableOwner(request.actionId);
    const std::optional<OfflineOperation> owner = co_await std::move(finding);
    if (!owner) {
        throw StateError(QStringLiteral("本地记录不存在"));
    }
    Json payload = owner->payload();
    overlayOfflineEdit(payload, request.toJson());
    domain::CreateActionRequest edited = domain::CreateActionRequest::fromJson(payload);
    // The image paths come from the edit or from the operation's attachments, not from the
    // payload. Leaving them unset keeps the stored images, while an empty list removes them all.
    edited.localImagePaths = request.localImagePaths.value_or(owner->attachments);
    // createAction is called on this object after a suspension, so the caller has to keep the
    // object alive until then. The repositories do so by capturing the shared pointer in the step
    // they hand over.
    auto saving = createAction(std::move(edited), true);
    co_await std::move(saving);
}

QCoro::Task<domain::CommitmentEntity> OfflineRecordDrafts::createCommitment(domain::CreateCommitmentRequest request,
                                                                            bool requireExisting) {
    const std::shared_ptr<OfflineQueueStore> store = store_;
    // Settled before the deadline because the default deadline counts from it. The same instant
    // goes back into the request, so payload and projection agree.
    const QDateTime createdAt = request.createdAt.value_or(localTime::fromMSecsSinceEpoch(store->now()));
    request.createdAt = createdAt;
    if (!request.commitmentId) {
        request.commitmentId = newOfflineRecordId();
    }
    if (!request.deadlineAt) {
        // The request's time frame is in hours, at 3600000 ms each, with 24 as the default.
        // Created at 08:00 with no time frame, the commitment is due at 08:00 the next day. A
        // deadline given in the request takes precedence over the time frame.
        request.deadlineAt = createdAt.addMSecs(request.timeFrame.value_or(24) * 3600000);
    }
    if (request.content.trimmed().isEmpty()) {
        throw OfflineOperationConflict(QStringLiteral("COMMITMENT_INVALID"), QStringLiteral("请填写承诺内容"));
    }
    domain::CommitmentEntity projection;
    projection.id = *request.commitmentId;
    projection.actionId = request.actionId;
    projection.userId = store->userId();
    projection.content = request.content;
    projection.timestamp = createdAt;
    projection.createdAt = createdAt;
    projection.deadline = request.deadlineAt;
    // The entity's time frame is in whole minutes, unlike the request's hours, and is measured
    // from the final deadline. The default of 24 hours gives 86400000 / 60000 = 1440 here.
    projection.timeFrame = createdAt.msecsTo(*request.deadlineAt) / 60000;
    projection.status = domain::CommitmentStatus::pending;
    // A commitment tied to an action names it as a dependency; one without an action depends on
    // nothing.
    const QStringList dependencies = request.actionId ? QStringList{*request.actionId} : QStringList{};
    auto saving = store->saveDraft(request.toJson(), projection.toJson(), projection.id, OfflineEntityType::commitment,
                                   offlineDraftOptions(dependencies, {}, requireExisting));
    co_await std::move(saving);
    co_return projection;
}

// Follows the same steps as createAction: fill in id and time, refuse a blank name, then save
// payload and projection together. A goal has neither dependencies nor attachments.
QCoro::Task<Goal> OfflineRecordDrafts::createGoal(CreateGoalRequest request, bool requireExisting) {
    const std::shared_ptr<OfflineQueueStore> store = store_;
    if (!request.goalId) {
        request.goalId = newOfflineRecordId();
    }
    if (!request.createdAt) {
        request.createdAt = localTime::fromMSecsSinceEpoch(store->now());
    }
    if (request.name.trimmed().isEmpty()) {
        throw OfflineOperationConflict(QStringLiteral("GOAL_INVALID"), QStringLiteral("请填写目标名称"));
    }
    const Json payload = request.toJson();
    Json source = payload;
    // Set in the copy used for the projection, after any fields of an edit, so a queued goal is
    // shown as in progress whatever the payload holds. updateGoal relies on this when it refuses
    // other states.
    source["status"] = "IN_PROGRESS";
    const Goal goal = Goal::fromJson(source);
    auto saving = store->saveDraft(payload, goal.toJson(), goal.id, OfflineEntityType::goal,
                                   offlineDraftOptions({}, {}, requireExisting));
    co_await std::move(saving);
    co_return goal;
}

QCoro::Task<Goal> OfflineRecordDrafts::updateGoal(UpdateGoalRequest request) {
    auto finding = editableOwner(request.id);
    const std::optional<OfflineOperation> owner = co_await std::move(finding);
    if (!owner) {
        throw StateError(QStringLiteral("本地目标不存在"));
    }
    // A queued goal can't leave the in-progress state, so such a change has to wait for the sync.
    // An edit that names inProgress itself passes, since that is the state the draft already has.
    if (request.status && *request.status != GoalStatus::inProgress) {
        throw OfflineOperationConflict(QStringLiteral("OFFLINE_SYNC_REQUIRED"),
                                       QStringLiteral("请先同步目标，再修改完成状态"));
    }
    Json payload = owner->payload();
    overlayOfflineEdit(payload, request.toJson());
    auto saving = createGoal(CreateGoalRequest::fromJson(payload), true);
    co_return co_await std::move(saving);
}

// Tries the record's own operation first, as drafts are stored under the record's id, and scans
// the queue only when there is none. The scan covers the actions and commitments inside practice
// entries, and the first entry that holds the id wins.
QCoro::Task<std::optional<OfflineOperation>> OfflineRecordDrafts::ownerOf(QString recordId) {
    const std::shared_ptr<OfflineQueueStore> store = store_;
    auto reading = store->get(recordId);
    std::optional<OfflineOperation> direct = co_await std::move(reading);
    if (direct) {
        co_return direct;
    }
    auto listing = store->list();
    const std::vector<OfflineOperation> operations = co_await std::move(listing);
    for (const OfflineOperation& operation : operations) {
        if (operation.entityType != OfflineEntityType::practiceEntry) {
            continue;
        }
        const Json projection = operation.projection();
        if (offlineListHolds(projection, "actions", "actionId", recordId) ||
            offlineListHolds(projection, "commitments", "commitmentId", recordId)) {
            co_return operation;
        }
    }
    co_return std::nullopt;
}

// Gives nullopt for a record the queue doesn't hold, which callers treat in their own way: the
// updates throw, while remove returns quietly.
QCoro::Task<std::optional<OfflineOperation>> OfflineRecordDrafts::editableOwner(QString recordId) {
    auto finding = ownerOf(recordId);
    std::optional<OfflineOperation> owner = co_await std::move(finding);
    if (!owner) {
        co_return std::nullopt;
    }
    // A blocked operation has its final answer, so it passes even with an attempt on record. In
    // other states an attempt means the result is still open, and changing the draft then could
    // make it differ from what was sent.
    const bool refused = owner->state == OfflineOperationState::blocked;
    if (!refused && (owner->attemptedAtMs || owner->state == OfflineOperationState::frozen)) {
        throw OfflineOperationConflict(QStringLiteral("OFFLINE_REQUEST_FROZEN"),
                                       QStringLiteral("正在确认服务端结果，确认后才能修改或删除"));
    }
    // Checked after the frozen state, so a practice entry that is being sent reports
    // OFFLINE_REQUEST_FROZEN and one that is not reports PRACTICE_LOCAL_RECORD.
    if (owner->entityType == OfflineEntityType::practiceEntry) {
        throw OfflineOperationConflict(QStringLiteral("PRACTICE_LOCAL_RECORD"),
                                       QStringLiteral("请在对应的练习填写页修改这条本地记录"));
    }
    co_return owner;
}

// Removing an id the queue doesn't hold does nothing, so a second removal is harmless. The store
// is addressed by the operation's id, not by the record's.
QCoro::Task<> OfflineRecordDrafts::remove(QString recordId) {
    const std::shared_ptr<OfflineQueueStore> store = store_;
    auto finding = editableOwner(recordId);
    const std::optional<OfflineOperation> owner = co_await std::move(finding);
    if (!owner) {
        co_return;
    }
    // Only a refused operation that was really sent goes through discardRefused. One that is
    // blocked without an attempt is deleted like an ordinary draft.
    if (owner->state == OfflineOperationState::blocked && owner->attemptedAtMs) {
        auto discarding = store->discardRefused(owner->operationId);
        co_await std::move(discarding);
        co_return;
    }
    auto deleting = store->deleteDraft(owner->operationId);
    co_await std::move(deleting);
}

QCoro::Task<std::vector<Json>> OfflineRecordDrafts::projections(OfflineEntityType type) {
    const std::shared_ptr<OfflineQueueStore> store = store_;
    auto listing = store->list();
    const std::vector<OfflineOperation> operations = co_await std::move(listing);
    // Names the array in a practice entry that holds records of this type. For other types it is
    // null, and only operations of exactly that type are collected.
    const char* nested = type == OfflineEntityType::action       ? "actions"
                         : type == OfflineEntityType::commitment ? "commitments"
                         : type == OfflineEntityType::goal       ? "goals"
                                                                 : nullptr;
    std::vector<Json> found;
    for (const OfflineOperation& operation : operations) {
        if (operation.entityType == type) {
            found.push_back(operation.projection());
        } else if (nested && operation.entityType == OfflineEntityType::practiceEntry) {
            const Json projection = operation.projection();
            const auto list = projection.find(nested);
            if (list == projection.end() || !list->is_array()) {
                continue;
            }
            // Nested records are added at the place of their practice entry, which keeps the
            // result in queue order. Elements that are not objects are left out.
            for (const Json& element : *list) {
                if (element.is_object()) {
                    found.push_back(element);
                }
            }
        }
    }
    co_return found;
}

// Stored drafts and records nested in practice entries go through the same fromJson, so it has to
// read both forms. The commitments and goals below are read in the same way.
QCoro::Task<std::vector<domain::ActionEntity>> OfflineRecordDrafts::actions() {
    auto reading = projections(OfflineEntityType::action);
    const std::vector<Json> shown = co_await std::move(reading);
    std::vector<domain::ActionEntity> records;
    for (const Json& projection : shown) {
        records.push_back(domain::ActionEntity::fromJson(projection));
    }
    co_return records;
}

QCoro::Task<std::vector<domain::CommitmentEntity>> OfflineRecordDrafts::commitments() {
    auto reading = projections(OfflineEntityType::commitment);
    const std::vector<Json> shown = co_await std::move(reading);
    std::vector<domain::CommitmentEntity> records;
    for (const Json& projection : shown) {
        records.push_back(domain::CommitmentEntity::fromJson(projection));
    }
    co_return records;
}

QCoro::Task<std::vector<Goal>> OfflineRecordDrafts::goals() {
    auto reading = projections(OfflineEntityType::goal);
    const std::vector<Json> shown = co_await std::move(reading);
    std::vector<Goal> records;
    for (const Json& projection : shown) {
        records.push_back(Goal::fromJson(projection));
    }
    co_return records;
}

}  // namespace verdane
