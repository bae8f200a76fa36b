/*
 * Keeps the actions and commitments in one state: the cache first, then a full synchronization,
 * with single pages and a quick refresh of the first page beside it. Construction starts the
 * cached load, which in turn starts the background sync. Syncs and home refreshes each go through
 * their own single-flight guard. Two counters, one for the full data and one for the next page,
 * let an answer that was overtaken by a home refresh be dropped. Coroutines check after waiting
 * that the controller still exists before they touch its state.
 */
#include "features/verdane/application/action_controller.h"

#include "core/auth/single_flight.h"
#include "core/platform/local_time.h"
#include "core/platform/settled.h"
#include "core/utils/released_off_thread.h"
#include "features/verdane/application/verdane_failure_text.h"
#include "features/verdane/domain/repositories/commitment_repository.h"

#include <algorithm>

namespace verdane {

using domain::ActionsPageResponse;

namespace {

constexpr int verdanePageSize = 50;
constexpr int verdaneSnapshotPageSize = 100;
// A pending commitment stays in the pending list until its deadline is more than 24 hours past.
constexpr qint64 verdanePendingGraceMs = 24LL * 60 * 60 * 1000;
constexpr qint64 verdaneStaleAfterMs = 30 * 1000;

// Copies the paging numbers of one answer; page 2 of 3 has more to load, page 3 of 3 has not.
void verdaneShowPage(VerdaneState& state, const ActionsPageResponse& page) {
    state.currentPage = page.currentPage;
    state.totalPages = page.totalPages;
    state.totalItems = page.totalItems;
    state.hasMoreActions = page.currentPage < page.totalPages;
}

// Rounds up, so that a partly filled page counts: 50 items make 1 page, 51 make (51 + 49) / 50 =
// 2. An empty list still has one page.
qint64 verdanePagesFor(qint64 count) { return count == 0 ? 1 : (count + verdanePageSize - 1) / verdanePageSize; }

}  // namespace

// The result is one flat list, newest first, without any grouping. Entries with equal timestamps
// keep the order they came in.
QList<domain::ActionEntity> groupActionsByDate(QList<domain::ActionEntity> actions) {
    const auto newerFirst = [](const domain::ActionEntity& a, const domain::ActionEntity& b) {
        return a.timestamp > b.timestamp;
    };
    // The cache and the service give them newest first already: read in place,
    // a list in order is handed back shared, not copied entity by entity to be sorted.
    if (!std::is_sorted(actions.cbegin(), actions.cend(), newerFirst)) {
        // The non-const begin() detaches the list from other holders, so the copy is paid for only
        // when sorting is needed.
        std::stable_sort(actions.begin(), actions.end(), newerFirst);
    }
    return actions;
}

// Earliest deadline first, entries without a deadline last; ties keep their order.
QList<domain::CommitmentEntity> sortCommitmentsByDeadline(QList<domain::CommitmentEntity> commitments) {
    std::stable_sort(commitments.begin(), commitments.end(),
                     [](const domain::CommitmentEntity& a, const domain::CommitmentEntity& b) {
                         // If only one has a deadline, that one goes first. If neither has, both
                         // directions return false, as the sort requires of equal elements.
                         if (!a.deadline || !b.deadline) {
                             return a.deadline.has_value() && !b.deadline.has_value();
                         }
                         return *a.deadline < *b.deadline;
                     });
    return commitments;
}

// What one synchronization yields. Each list comes from the download or, if that failed, from the
// cache, so a failure can stand beside usable lists.
struct ActionController::AuthoritativeData {
    QList<domain::ActionEntity> actions;
    QList<domain::CommitmentEntity> commitments;
    std::optional<Failure> failure;
};

// An empty clock is replaced by local time. The initial load is started here and not awaited, so
// the state is filled in later.
ActionController::ActionController(std::shared_ptr<domain::ActionRepository> actions,
                                   std::shared_ptr<domain::CommitmentRepository> commitments,
                                   ProviderContainer& container, WaitForIdle waitForHistoryIdle, Clock clock)
    : StateNotifier(VerdaneState{}),
      actions_(std::move(actions)),
      commitments_(std::move(commitments)),
      container_(container),
      waitForHistoryIdle_(std::move(waitForHistoryIdle)),
      clock_(clock ? std::move(clock) : Clock([] { return localTime::now(); })),
      inFlightSync_(std::make_unique<SingleFlight<AuthoritativeData>>()),
      inFlightHomeRefresh_(std::make_unique<SingleFlight<bool>>()) {
    // A QCoro task begins running at once, so the members it uses must be initialized by now.
    // Dropping the task object does not stop it.
    auto loading = loadInitialData();
    Q_UNUSED(loading);
}

ActionController::~ActionController() = default;

// ---- loading and synchronisation

QCoro::Task<> ActionController::loadInitialData() {
    const auto self = guardOf(this);
    update([](VerdaneState& s) {
        s.isLoadingActions = true;
        s.isLoadingCommitments = true;
    });
    // Both reads are started before either is awaited, so neither has to wait for the other to
    // begin. Their errors arrive as a field of the result.
    auto pageReading = settled(actions_->getCachedActionsPage(1, verdanePageSize));
    auto commitmentsReading = settled(commitments_->getCachedCommitments());
    auto page = co_await std::move(pageReading);
    auto commitments = co_await std::move(commitmentsReading);
    if (!self) {
        co_return;
    }
    // One failed read empties both lists, even the one that was read. The sync below then finds no
    // actions and publishes a first page early.
    if (page.error || commitments.error) {
        page.value = ActionsPageResponse{.actions = {}, .currentPage = 1, .totalPages = 1, .totalItems = 0};
        commitments.value = QList<domain::CommitmentEntity>{};
    }
    try {
        update([&](VerdaneState& s) {
            s.actions = page.value->actions;
            s.filteredActions = groupActionsByDate(page.value->actions);
            // With an empty cache the actions stay marked as loading until the sync ends or shows
            // its first page.
            s.isLoadingActions = page.value->actions.isEmpty();
            verdaneShowPage(s, *page.value);
            setCommitments(s, *commitments.value);
            s.isLoadingCommitments = false;
        });
        // Not awaited: the cached lists are already in the state, and the sync reports through the
        // state by itself.
        auto syncing = syncAllDataInBackground();
        Q_UNUSED(syncing);
    } catch (...) {
        const Failure failure = verdaneFailure(std::current_exception());
        update([&](VerdaneState& s) {
            s.isLoadingActions = false;
            s.isLoadingCommitments = false;
            s.failure = failure;
        });
    }
}

QCoro::Task<> ActionController::syncAllDataInBackground() {
    const auto self = guardOf(this);
    // Remembered before the wait, to be compared once the data is there.
    const int generation = dataGeneration_;
    update([](VerdaneState& s) { s.isSyncingInBackground = true; });
    std::exception_ptr escaped;
    try {
        auto syncing = synchronizeAllData(state().actions.isEmpty());
        AuthoritativeData data = co_await std::move(syncing);
        if (self) {
            auto waiting = waitForHistoryIdle_();
            co_await std::move(waiting);
            // Checked again after the second wait. If a home refresh has begun since, the counter
            // has moved, say from 3 to 4, and this result is dropped so that it cannot overwrite
            // the refreshed lists.
            if (self && dataGeneration_ == generation) {
                applyAuthoritativeData(data);
            }
        }
        // The whole history, of which the list keeps a page or two.
        releaseOffThread(std::move(data));
    } catch (...) {
        escaped = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    update([&](VerdaneState& s) {
        // An escaped exception is shown only when there are no actions to show. Failed downloads
        // do not come this way; they travel in the data's failure.
        if (escaped && s.actions.isEmpty()) {
            s.failure = verdaneFailure(escaped);
        }
        // Reached also when the result was dropped or an exception escaped, so that no loading
        // mark is left standing.
        s.isLoadingActions = false;
        s.isLoadingCommitments = false;
        s.isSyncingInBackground = false;
    });
}

QCoro::Task<ActionController::AuthoritativeData> ActionController::synchronizeAllData(bool publishFirstPage) {
    // A new run forgets the last success, so until a sync or home refresh succeeds, refreshIfStale
    // takes the data for stale. A call during a running sync leaves the time alone.
    if (!inFlightSync_->runningAny()) {
        lastSuccessfulSyncAt_.reset();
    }
    return inFlightSync_->run([this, publishFirstPage] { return runSynchronization(publishFirstPage); });
}

// Fetches the actions, then the commitments, each with its own fallback to the cache. When the
// controller is gone it returns empty data, which syncAllDataInBackground does not apply.
QCoro::Task<ActionController::AuthoritativeData> ActionController::runSynchronization(bool publishFirstPage) {
    const auto self = guardOf(this);
    if (publishFirstPage) {
        // With nothing on screen, one page of 50 is shown before the whole history is fetched. An
        // error here is passed over, as the full download follows anyway.
        auto fetching = settled(actions_->getActions(true, 1, verdanePageSize));
        const auto first = co_await std::move(fetching);
        if (!self) {
            co_return AuthoritativeData{};
        }
        // Looked at again after the wait, so that the early page replaces neither a list filled
        // meanwhile nor a search.
        if (first.value && state().actions.isEmpty() && !state().isSearchMode) {
            update([&](VerdaneState& s) {
                s.actions = first.value->actions;
                s.filteredActions = groupActionsByDate(first.value->actions);
                s.isLoadingActions = false;
                verdaneShowPage(s, *first.value);
            });
        }
    }

    std::vector<std::exception_ptr> errors;
    QList<domain::ActionEntity> actions;
    auto snapshotting = settled(actions_->synchronizeActions(verdaneSnapshotPageSize));
    auto snapshot = co_await std::move(snapshotting);
    if (!self) {
        co_return AuthoritativeData{};
    }
    if (snapshot.value) {
        actions = std::move(*snapshot.value);
    } else {
        // The list keeps the cache; the download's failure is shown with the result.
        errors.push_back(snapshot.error);
        auto waiting = waitForHistoryIdle_();
        co_await std::move(waiting);
        if (!self) {
            co_return AuthoritativeData{};
        }
        // This read is not wrapped in settled: if the cache fails too, the exception ends the run
        // instead of joining the collected errors.
        auto reading = actions_->getCachedActions();
        actions = co_await std::move(reading);
    }
    if (!self) {
        co_return AuthoritativeData{};
    }

    QList<domain::CommitmentEntity> commitments;
    auto downloading = settled(commitments_->getCommitments(true));
    auto downloaded = co_await std::move(downloading);
    if (!self) {
        co_return AuthoritativeData{};
    }
    if (downloaded.value) {
        commitments = std::move(*downloaded.value);
    } else {
        // Failed commitments do not discard the actions already fetched; the cached commitments
        // take their place.
        errors.push_back(downloaded.error);
        auto reading = commitments_->getCachedCommitments();
        commitments = co_await std::move(reading);
        if (!self) {
            co_return AuthoritativeData{};
        }
    }

    AuthoritativeData data{.actions = std::move(actions), .commitments = std::move(commitments), .failure = {}};
    // Only a run in which both downloads succeeded counts as a successful sync.
    if (errors.empty()) {
        lastSuccessfulSyncAt_ = clock_();
    } else {
        // Two failed downloads become one failure with a line for each.
        QStringList texts;
        for (const auto& error : errors) {
            texts << verdaneFailureText(error);
        }
        data.failure = ServerFailure{texts.join(QLatin1Char('\n')), {}};
    }
    co_return data;
}

// Puts a complete data set into the state while keeping as many actions visible as were loaded, at
// least a page. With 100 loaded and 120 in the data, 100 stay visible, the position is page 2 of
// 3, and more remain.
void ActionController::applyAuthoritativeData(const AuthoritativeData& data) {
    // Later pages are no longer requested from the server, until a home refresh turns that on
    // again.
    loadMoreFromServer_ = false;
    const QList<domain::ActionEntity> sorted = groupActionsByDate(data.actions);
    const qsizetype keep = std::max<qsizetype>(state().actions.size(), verdanePageSize);
    const QList<domain::ActionEntity> visible = sorted.mid(0, std::min(sorted.size(), keep));
    update([&](VerdaneState& s) {
        // Search results are not replaced, only cleared of actions that no longer exist. The ids
        // come from the whole data, because a result may lie beyond the visible part.
        if (s.isSearchMode) {
            QSet<QString> present;
            for (const auto& action : data.actions) {
                present.insert(action.id);
            }
            s.filteredActions.removeIf(
                [&](const domain::ActionEntity& action) { return !present.contains(action.id); });
        } else {
            s.filteredActions = visible;
        }
        s.actions = visible;
        s.totalPages = verdanePagesFor(sorted.size());
        // Derived from what is visible, so that loadMoreActions goes on with the page after it.
        s.currentPage = visible.isEmpty() ? 1 : verdanePagesFor(visible.size());
        s.totalItems = sorted.size();
        s.hasMoreActions = visible.size() < sorted.size();
        setCommitments(s, data.commitments);
        s.isLoadingActions = false;
        s.isLoadingCommitments = false;
        // Also removes an earlier failure when this data carries none.
        s.failure = data.failure;
        s.successMessageCode.clear();
    });
}

// ---- refreshes, reload and paging

QCoro::Task<bool> ActionController::refreshHomePage() {
    // A second caller joins the running refresh without raising the counters again.
    if (inFlightHomeRefresh_->runningAny()) {
        return inFlightHomeRefresh_->joinRunning();
    }
    // Raised before the request goes out, so that a sync or page load already under way finds its
    // number outdated and drops its answer.
    ++dataGeneration_;
    ++pageGeneration_;
    // The overtaken page load returns without clearing its own mark, and a mark left set would
    // block further loading.
    update([](VerdaneState& s) { s.isLoadingMoreActions = false; });
    return inFlightHomeRefresh_->run([this] { return runHomeRefresh(); });
}

QCoro::Task<bool> ActionController::runHomeRefresh() {
    const auto self = guardOf(this);
    auto pageReading = settled(actions_->getActions(true, 1, verdanePageSize));
    auto commitmentsReading = settled(commitments_->getCommitments(true));
    const auto page = co_await std::move(pageReading);
    const auto commitments = co_await std::move(commitmentsReading);
    // Both answers are needed. If one fails, the state stays as it was, no failure is set, and the
    // caller learns of it from the false.
    if (page.error || commitments.error || !self) {
        co_return false;
    }
    loadMoreFromServer_ = true;
    lastSuccessfulSyncAt_ = clock_();
    update([&](VerdaneState& s) {
        s.actions = page.value->actions;
        // During a search the list underneath is renewed while the results on screen stay.
        if (!s.isSearchMode) {
            s.filteredActions = groupActionsByDate(page.value->actions);
        }
        s.isLoadingActions = false;
        s.isLoadingCommitments = false;
        s.currentPage = 1;
        s.totalPages = page.value->totalPages;
        s.totalItems = page.value->totalItems;
        s.hasMoreActions = page.value->totalPages > 1;
        setCommitments(s, *commitments.value);
        s.failure.reset();
    });
    co_return true;
}

QCoro::Task<> ActionController::refreshIfStale() {
    // Data 29,999 ms old is kept, at 30,000 ms it is refreshed. Without a recorded success it is
    // refreshed too.
    if (lastSuccessfulSyncAt_ && lastSuccessfulSyncAt_->msecsTo(clock_()) < verdaneStaleAfterMs) {
        co_return;
    }
    auto refreshing = refreshHomePage();
    co_await std::move(refreshing);
}

QCoro::Task<> ActionController::reloadLocalData() {
    const auto self = guardOf(this);
    try {
        auto actionsReading = actions_->getCachedActions();
        QList<domain::ActionEntity> actions = co_await std::move(actionsReading);
        if (!self) {
            co_return;
        }
        auto commitmentsReading = commitments_->getCachedCommitments();
        QList<domain::CommitmentEntity> commitments = co_await std::move(commitmentsReading);
        if (!self) {
            co_return;
        }
        // The cache is applied like a complete sync. Its empty failure also clears one that the
        // state was showing.
        AuthoritativeData data{.actions = std::move(actions), .commitments = std::move(commitments), .failure = {}};
        applyAuthoritativeData(data);
        releaseOffThread(std::move(data));
    } catch (...) {
        // The list keeps what it shows.
    }
}

QCoro::Task<> ActionController::loadMoreActions() {
    const VerdaneState& current = state();
    // Each of these makes another page pointless or unsafe to merge: results of a search, a list
    // about to be replaced, a load already running, or no page left.
    if (current.isSearchMode || inFlightHomeRefresh_->runningAny() || current.isLoadingMoreActions ||
        !current.hasMoreActions) {
        co_return;
    }
    const auto self = guardOf(this);
    // A home refresh raises this number during the wait; the page then belongs to the replaced
    // list and is ignored.
    const int generation = ++pageGeneration_;
    update([](VerdaneState& s) { s.isLoadingMoreActions = true; });
    auto fetching = settled(actions_->getActions(loadMoreFromServer_, int(state().currentPage) + 1, verdanePageSize));
    const auto page = co_await std::move(fetching);
    if (!self || pageGeneration_ != generation) {
        co_return;
    }
    // The current page is not advanced, so the next call asks for the same page again.
    if (page.error) {
        const Failure failure = verdaneFailure(page.error);
        update([&](VerdaneState& s) {
            s.isLoadingMoreActions = false;
            s.failure = failure;
        });
        co_return;
    }
    update([&](VerdaneState& s) {
        // Pages can overlap when the history shifts between requests, so entries are matched by
        // id. A list a, b and a page b, c give a, b, c, with b renewed in its place.
        QHash<QString, qsizetype> positions;
        for (qsizetype i = 0; i < s.actions.size(); ++i) {
            positions.insert(s.actions[i].id, i);
        }
        for (const auto& action : page.value->actions) {
            if (const auto found = positions.constFind(action.id); found != positions.constEnd()) {
                s.actions[*found] = action;
            } else {
                // The size before appending is the new entry's index, so this must come first.
                // Recording it also catches an id repeated within the page.
                positions.insert(action.id, s.actions.size());
                s.actions.append(action);
            }
        }
        if (!s.isSearchMode) {
            // Sorted again as a whole, since appended entries need not be older than those already
            // there.
            s.filteredActions = groupActionsByDate(s.actions);
        }
        s.isLoadingMoreActions = false;
        s.currentPage = page.value->currentPage;
        s.totalPages = page.value->totalPages;
        s.hasMoreActions = page.value->currentPage < page.value->totalPages;
    });
}

void ActionController::toggleCommitmentsModuleCollapsed() {
    update([](VerdaneState& s) { s.isCommitmentsModuleCollapsed = !s.isCommitmentsModuleCollapsed; });
}

void ActionController::clearSuccessMessage() {
    update([](VerdaneState& s) { s.successMessageCode.clear(); });
}

void ActionController::clearError() {
    update([](VerdaneState& s) { s.failure.reset(); });
}

// ---- commitments in the state

QList<domain::CommitmentEntity> ActionController::pendingCommitmentsFrom(
    const QList<domain::CommitmentEntity>& commitments) const {
    // Read once, so that all commitments are measured against the same moment.
    const QDateTime now = clock_();
    QList<domain::CommitmentEntity> pending;
    for (const auto& commitment : commitments) {
        // The distance to now is negative before the deadline and positive after it: 23 hours past
        // is kept, 25 hours past is dropped. Without a deadline, being pending is enough.
        if (commitment.status == domain::CommitmentStatus::pending &&
            (!commitment.deadline || commitment.deadline->msecsTo(now) <= verdanePendingGraceMs)) {
            pending.append(commitment);
        }
    }
    return pending;
}

// Derives both lists from the same input so that they agree. It writes to the state handed in,
// because it is called from inside an update.
void ActionController::setCommitments(VerdaneState& state, const QList<domain::CommitmentEntity>& commitments) const {
    state.pendingCommitments = sortCommitmentsByDeadline(pendingCommitmentsFrom(commitments));
    state.allCommitments = sortCommitmentsByDeadline(commitments);
}

}  // namespace verdane
