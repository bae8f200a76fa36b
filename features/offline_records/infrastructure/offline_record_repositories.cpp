/*
 * Wraps the online repositories so that callers see queued drafts among the server's records and
 * change either kind through one interface. Reads take a list from the online side and lay the
 * drafts over it. New records go straight to the queue, while changes to existing ones first ask
 * which side owns the record. Methods that go on after a suspension copy the shared pointers they
 * still need, and the others hand copies to a helper coroutine. Action and commitment changes made
 * online are reported through the change callback; goals have none.
 */
#include "features/offline_records/infrastructure/offline_record_repositories.h"

#include "features/offline_records/domain/offline_operation_conflict.h"
#include "features/offline_records/infrastructure/offline_record_overlay.h"

#include <functional>
#include <type_traits>

namespace verdane {
namespace {

// Members a coroutine needs after a suspension are copied first: the
// repository may be replaced meanwhile.
QCoro::Task<QList<domain::ActionEntity>> overlayActionsWith(std::shared_ptr<OfflineRecordDrafts> drafts,
                                                            QList<domain::ActionEntity> list) {
    // Both kinds of draft are needed even for a list of actions, since a queued commitment alters
    // the entry of its action when that action itself has no draft.
    auto readingCommitments = drafts->commitments();
    const std::vector<domain::CommitmentEntity> commitments = co_await std::move(readingCommitments);
    auto readingActions = drafts->actions();
    const std::vector<domain::ActionEntity> actions = co_await std::move(readingActions);
    co_return overlayOfflineActions(list, actions, commitments);
}

// The records `reading` gives, with the queue's drafts of their kind
// (`queuedOf`) laid over them.
template <typename T>
QCoro::Task<QList<T>> offlineOverlaid(std::shared_ptr<OfflineRecordDrafts> drafts,
                                      QCoro::Task<std::vector<T>> (OfflineRecordDrafts::*queuedOf)(),
                                      QCoro::Task<QList<T>> reading) {
    // The caller has already started this read. The queue is read only after it ends, so drafts
    // saved in the meantime are included. A failed read goes to the caller without a fallback.
    const QList<T> records = co_await std::move(reading);
    auto readingQueued = ((*drafts).*queuedOf)();
    const std::vector<T> queued = co_await std::move(readingQueued);
    co_return mergeOfflineRecords(records, queued);
}

// A change of one record goes to the queue's draft when the queue owns the
// record, else to the online repository, after which `onlineChanged` is told.
// The two steps are plain callables that start the change; they are called
// after the ownership check, so they copy what they need.
template <typename Result>
QCoro::Task<Result> offlineOwnedOrOnline(std::shared_ptr<OfflineRecordDrafts> drafts, QString recordId,
                                         std::function<QCoro::Task<Result>()> queued,
                                         std::function<QCoro::Task<Result>()> online,
                                         OfflineRepositoryChanged onlineChanged = {}) {
    // Ownership is looked up once, and that answer decides both which step runs and whether the
    // callback is told.
    auto finding = drafts->ownerOf(std::move(recordId));
    const std::optional<OfflineOperation> owner = co_await std::move(finding);
    // Only the chosen callable is invoked, so the other change never starts. Both live in this
    // coroutine's frame, which keeps the pointers and requests they captured alive until the
    // change is done.
    auto changing = owner ? queued() : online();
    // A void result can't be held in a variable, hence the two branches. In both, a change that
    // throws leaves before the callback, so only an online change that succeeded is reported.
    if constexpr (std::is_void_v<Result>) {
        co_await std::move(changing);
        if (!owner && onlineChanged) {
            onlineChanged();
        }
    } else {
        Result result = co_await std::move(changing);
        if (!owner && onlineChanged) {
            onlineChanged();
        }
        co_return result;
    }
}

// The queued step of a change the queue cannot take: it waits for the sync.
template <typename Result = void>
std::function<QCoro::Task<Result>()> offlineSyncFirst(QString message) {
    // The lambda contains no co_await or co_return, so it is a plain function that throws as soon
    // as it is called. offlineOwnedOrOnline calls it inside its own coroutine, and the caller gets
    // the conflict when awaiting that task.
    return [message]() -> QCoro::Task<Result> {
        throw OfflineOperationConflict(QStringLiteral("OFFLINE_SYNC_REQUIRED"), message);
    };
}

}  // namespace

// ---- actions

OfflineActionRepository::OfflineActionRepository(std::shared_ptr<domain::ActionRepository> online,
                                                 std::shared_ptr<OfflineRecordDrafts> drafts,
                                                 OfflineRepositoryChanged onChanged)
    : online_(std::move(online)), drafts_(std::move(drafts)), onChanged_(std::move(onChanged)) {}

// Not a coroutine itself: the pointer is copied into the helper's parameters, so the task doesn't
// depend on this object.
QCoro::Task<QList<domain::ActionEntity>> OfflineActionRepository::overlay(QList<domain::ActionEntity> list) {
    return overlayActionsWith(drafts_, std::move(list));
}

QCoro::Task<QList<domain::ActionEntity>> OfflineActionRepository::getCachedActions() {
    const auto drafts = drafts_;
    auto reading = online_->getCachedActions();
    QList<domain::ActionEntity> cached = co_await std::move(reading);
    auto overlaying = overlayActionsWith(drafts, std::move(cached));
    co_return co_await std::move(overlaying);
}

QCoro::Task<QList<domain::ActionEntity>> OfflineActionRepository::synchronizeActions(int pageSize) {
    const auto drafts = drafts_;
    auto reading = online_->synchronizeActions(pageSize);
    QList<domain::ActionEntity> actions = co_await std::move(reading);
    auto overlaying = overlayActionsWith(drafts, std::move(actions));
    co_return co_await std::move(overlaying);
}

// The page size argument is ignored, and pages hold 50 actions on both paths, so page numbers mean
// the same with and without drafts.
QCoro::Task<domain::ActionsPageResponse> OfflineActionRepository::getCachedActionsPage(int page, int) {
    const auto online = online_;
    const auto drafts = drafts_;
    auto readingActions = drafts->actions();
    const std::vector<domain::ActionEntity> queuedActions = co_await std::move(readingActions);
    auto readingCommitments = drafts->commitments();
    const std::vector<domain::CommitmentEntity> queuedCommitments = co_await std::move(readingCommitments);
    // With nothing queued, the online repository can page by itself.
    if (queuedActions.empty() && queuedCommitments.empty()) {
        auto paging = online->getCachedActionsPage(page, 50);
        co_return co_await std::move(paging);
    }
    // With drafts the whole cached list is needed, because they shift the page borders. One new
    // action at the top moves the cached action at position 50 to the start of page 2.
    auto reading = online->getCachedActions();
    const QList<domain::ActionEntity> cached = co_await std::move(reading);
    co_return offlineActionsPage(overlayOfflineActions(cached, queuedActions, queuedCommitments), page);
}

// Asks the service only while no action is queued. With a queued action the page comes from the
// cache and the queue, and forceRefresh has no effect.
QCoro::Task<domain::ActionsPageResponse> OfflineActionRepository::getActions(bool forceRefresh, int page, int) {
    const auto online = online_;
    const auto drafts = drafts_;
    auto readingActions = drafts->actions();
    const std::vector<domain::ActionEntity> queuedActions = co_await std::move(readingActions);
    if (queuedActions.empty()) {
        // Holds the result outside the try block because co_await is not allowed in a catch
        // handler. An empty value after the block means the fetch failed, and the cached page is
        // read below.
        std::optional<domain::ActionsPageResponse> fetched;
        try {
            auto fetching = online->getActions(forceRefresh, page, 50);
            fetched = co_await std::move(fetching);
        } catch (...) {
            // Any failure of the service falls back to the cached page.
        }
        if (fetched) {
            co_return std::move(*fetched);
        }
    }
    // A local repository made from the copied pointers, so the call doesn't touch this object
    // after the suspensions above. It lives in the coroutine's frame until the page is ready, and
    // needs no callback because it only reads.
    OfflineActionRepository overlaid(online, drafts);
    auto paging = overlaid.getCachedActionsPage(page);
    co_return co_await std::move(paging);
}

// A queued action is answered without asking the service. Otherwise the detail is fetched, and a
// failure of that fetch goes to the caller.
QCoro::Task<domain::ActionEntity> OfflineActionRepository::getActionDetail(QString actionId) {
    const auto online = online_;
    const auto drafts = drafts_;
    auto readingActions = drafts->actions();
    const std::vector<domain::ActionEntity> queuedActions = co_await std::move(readingActions);
    QList<domain::ActionEntity> single;
    for (const domain::ActionEntity& action : queuedActions) {
        if (action.id == actionId) {
            single = QList<domain::ActionEntity>{action};
        }
    }
    if (single.isEmpty()) {
        auto fetching = online->getActionDetail(actionId);
        domain::ActionEntity fetched = co_await std::move(fetching);
        single.push_back(std::move(fetched));
    }
    // Run for both sources so that queued commitments are joined to the action. The overlay also
    // adds the other queued actions and sorts them, so the wanted one has to be found again by id.
    auto overlaying = overlayActionsWith(drafts, single);
    const QList<domain::ActionEntity> overlaid = co_await std::move(overlaying);
    for (const domain::ActionEntity& action : overlaid) {
        if (action.id == actionId) {
            co_return action;
        }
    }
    // Reached when the overlaid list has no action with the requested id, for example when the
    // service answers with a different id. The record obtained above is then returned as it is.
    co_return single.front();
}

// Filters again after the overlay for two reasons: it adds queued actions whether or not they fit
// the search, and a queued edit may replace a server hit with a version that no longer matches.
// Server hits therefore have to pass the local filter as well.
QCoro::Task<QList<domain::ActionEntity>> OfflineActionRepository::searchActions(domain::ActionSearchFilters filters) {
    const auto drafts = drafts_;
    auto searching = online_->searchActions(filters);
    QList<domain::ActionEntity> found = co_await std::move(searching);
    auto overlaying = overlayActionsWith(drafts, std::move(found));
    const QList<domain::ActionEntity> overlaid = co_await std::move(overlaying);
    QList<domain::ActionEntity> matching;
    for (const domain::ActionEntity& action : overlaid) {
        if (offlineActionMatches(action, filters)) {
            matching.push_back(action);
        }
    }
    co_return matching;
}

// Completes once the draft is saved, without contacting the online repository. The response
// carries the id and time the draft was given.
QCoro::Task<domain::CreateActionResponse> OfflineActionRepository::createAction(domain::CreateActionRequest request) {
    auto creating = drafts_->createAction(std::move(request));
    const domain::ActionEntity action = co_await std::move(creating);
    co_return domain::CreateActionResponse{action.id, action.timestamp};
}

// The request is copied into both steps because they run after the ownership check, when the
// parameter of this plain function is gone. The captured shared pointers likewise keep their
// targets alive.
QCoro::Task<> OfflineActionRepository::updateAction(domain::UpdateActionRequest request) {
    const QString id = request.actionId;
    return offlineOwnedOrOnline<void>(
        drafts_, id, [drafts = drafts_, request] { return drafts->updateAction(request); },
        [online = online_, request] { return online->updateAction(request); }, onChanged_);
}

// For a queued action, deleting means dropping its draft; remove can still refuse with a conflict
// if the draft is being sent or belongs to a practice entry.
QCoro::Task<> OfflineActionRepository::deleteAction(QString actionId) {
    return offlineOwnedOrOnline<void>(
        drafts_, actionId, [drafts = drafts_, actionId] { return drafts->remove(actionId); },
        [online = online_, actionId] { return online->deleteAction(actionId); }, onChanged_);
}

// ---- commitments

OfflineCommitmentRepository::OfflineCommitmentRepository(std::shared_ptr<domain::CommitmentRepository> online,
                                                         std::shared_ptr<OfflineRecordDrafts> drafts,
                                                         OfflineRepositoryChanged onChanged)
    : online_(std::move(online)), drafts_(std::move(drafts)), onChanged_(std::move(onChanged)) {}

QCoro::Task<QList<domain::CommitmentEntity>> OfflineCommitmentRepository::overlay(
    QList<domain::CommitmentEntity> list) {
    const auto drafts = drafts_;
    auto reading = drafts->commitments();
    const std::vector<domain::CommitmentEntity> queued = co_await std::move(reading);
    co_return mergeOfflineRecords(list, queued);
}

// A commitment still in the queue can't be completed: the queued step throws OFFLINE_SYNC_REQUIRED
// and the draft stays unchanged.
QCoro::Task<> OfflineCommitmentRepository::completeCommitment(QString commitmentId) {
    return offlineOwnedOrOnline<void>(
        drafts_, commitmentId, offlineSyncFirst(QStringLiteral("请先同步承诺，再标记完成")),
        [online = online_, commitmentId] { return online->completeCommitment(commitmentId); }, onChanged_);
}

QCoro::Task<> OfflineCommitmentRepository::deleteCommitment(QString commitmentId) {
    return offlineOwnedOrOnline<void>(
        drafts_, commitmentId, [drafts = drafts_, commitmentId] { return drafts->remove(commitmentId); },
        [online = online_, commitmentId] { return online->deleteCommitment(commitmentId); }, onChanged_);
}

QCoro::Task<domain::CreateCommitmentResponse> OfflineCommitmentRepository::createCommitment(
    domain::CreateCommitmentRequest request) {
    auto creating = drafts_->createCommitment(std::move(request));
    const domain::CommitmentEntity commitment = co_await std::move(creating);
    // The time frame returned is in minutes, although the request gives hours: a request for 24
    // comes back as 1440. The draft always has a deadline, so the empty QDateTime only satisfies
    // the optional.
    co_return domain::CreateCommitmentResponse{commitment.id, commitment.deadline.value_or(QDateTime()),
                                               commitment.timeFrame};
}

// The caller's flag is ignored, and true is passed to the online repository every time. Use
// getCachedCommitments to read the cached ones.
QCoro::Task<QList<domain::CommitmentEntity>> OfflineCommitmentRepository::getCommitments(bool) {
    return offlineOverlaid(drafts_, &OfflineRecordDrafts::commitments, online_->getCommitments(true));
}

QCoro::Task<QList<domain::CommitmentEntity>> OfflineCommitmentRepository::getCachedCommitments() {
    return offlineOverlaid(drafts_, &OfflineRecordDrafts::commitments, online_->getCachedCommitments());
}

// ---- goals

OfflineGoalRepository::OfflineGoalRepository(std::shared_ptr<GoalRepository> online,
                                             std::shared_ptr<OfflineRecordDrafts> drafts)
    : online_(std::move(online)), drafts_(std::move(drafts)) {}

QCoro::Task<QList<Goal>> OfflineGoalRepository::overlay(QList<Goal> list) {
    const auto drafts = drafts_;
    auto reading = drafts->goals();
    const std::vector<Goal> queued = co_await std::move(reading);
    co_return mergeOfflineRecords(list, queued);
}

QCoro::Task<QList<Goal>> OfflineGoalRepository::getCachedGoals() {
    return offlineOverlaid(drafts_, &OfflineRecordDrafts::goals, online_->getCachedGoals());
}

// As soon as one goal is queued, this answers from the cache with the drafts laid over it and
// downloads nothing. Unlike getActions, a failed download is not replaced by the cache but reaches
// the caller.
QCoro::Task<QList<Goal>> OfflineGoalRepository::getAllGoals() {
    // A copy held in the coroutine's frame, so both pointers stay valid across the suspensions
    // even if this object is replaced.
    OfflineGoalRepository self(online_, drafts_);
    auto reading = self.drafts_->goals();
    const std::vector<Goal> queued = co_await std::move(reading);
    if (!queued.empty()) {
        auto cached = self.getCachedGoals();
        co_return co_await std::move(cached);
    }
    auto downloading = self.online_->getAllGoals();
    const QList<Goal> goals = co_await std::move(downloading);
    co_return mergeOfflineRecords(goals, queued);
}

// Goes to the online repository even when goals are queued, unlike getAllGoals, and lays the
// drafts over the answer.
QCoro::Task<QList<Goal>> OfflineGoalRepository::refreshGoals() {
    return offlineOverlaid(drafts_, &OfflineRecordDrafts::goals, online_->refreshGoals());
}

QCoro::Task<Goal> OfflineGoalRepository::createGoal(CreateGoalRequest request) {
    return drafts_->createGoal(std::move(request));
}

// No callback is passed here or in the goal changes below, so they end without notifying anyone.
// An update of a queued goal can still be refused by the drafts, for example when it changes the
// status.
QCoro::Task<Goal> OfflineGoalRepository::updateGoal(UpdateGoalRequest request) {
    const QString id = request.id;
    return offlineOwnedOrOnline<Goal>(
        drafts_, id, [drafts = drafts_, request] { return drafts->updateGoal(request); },
        [online = online_, request] { return online->updateGoal(request); });
}

// Completing is left to the online side: a queued goal gets the sync-first conflict, in line with
// updateGoal, which refuses a completed status for drafts.
QCoro::Task<Goal> OfflineGoalRepository::completeGoal(QString goalId) {
    return offlineOwnedOrOnline<Goal>(drafts_, goalId,
                                      offlineSyncFirst<Goal>(QStringLiteral("请先同步目标，再标记完成")),
                                      [online = online_, goalId] { return online->completeGoal(goalId); });
}

QCoro::Task<> OfflineGoalRepository::deleteGoal(QString goalId) {
    return offlineOwnedOrOnline<void>(
        drafts_, goalId, [drafts = drafts_, goalId] { return drafts->remove(goalId); },
        [online = online_, goalId] { return online->deleteGoal(goalId); });
}

// For a queued goal this does the same as deleteGoal, namely removing the draft. The two differ
// only in the online call.
QCoro::Task<> OfflineGoalRepository::permanentlyDeleteGoal(QString goalId) {
    return offlineOwnedOrOnline<void>(
        drafts_, goalId, [drafts = drafts_, goalId] { return drafts->remove(goalId); },
        [online = online_, goalId] { return online->permanentlyDeleteGoal(goalId); });
}

// Goes online without an ownership check, so the queue is not consulted.
QCoro::Task<> OfflineGoalRepository::restoreGoal(QString goalId) { return online_->restoreGoal(std::move(goalId)); }

}  // namespace verdane
