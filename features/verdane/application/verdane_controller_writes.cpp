// The controller's search and writes. Each write reports its outcome in the
// state: a success text for the home page to show, or the failure.
#include "core/auth/single_flight.h"
#include "core/di/provider.h"
#include "core/error/app_exceptions.h"
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/verdane/application/verdane_controller.h"
#include "features/verdane/application/verdane_failure_text.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/domain/repositories/commitment_repository.h"
#include "features/verdane/domain/services/ai_analysis_service.h"

namespace verdane {

using domain::ActionsPageResponse;

namespace {

// The page size of every first-page read after a write, from the service and from the cache alike.
constexpr int verdaneWritePageSize = 50;

// The result of an awaited task as a plain value: either value or error is set. It lets a caller
// check its guard first and then branch on the outcome, without a try block around each wait.
template <typename T>
struct VerdaneWriteOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Takes the task by value, so this coroutine owns it until it has finished, and turns whatever it
// throws into the outcome's error.
template <typename T>
QCoro::Task<VerdaneWriteOutcome<T>> verdaneWriteOutcome(QCoro::Task<T> task) {
    VerdaneWriteOutcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// The error of a write without a result, or null.
struct VerdaneWriteError {
    std::exception_ptr error;
};

// The counterpart for tasks without a result: a null error means that the write succeeded.
QCoro::Task<VerdaneWriteError> verdaneWriteError(QCoro::Task<> task) {
    VerdaneWriteError outcome;
    try {
        co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// An exception_ptr shows its type only when thrown again. The error must not be null, as
// std::rethrow_exception requires one. Types derived from BusinessException count too.
bool verdaneIsBusinessRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const BusinessException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Replaces the list instead of merging, so pages loaded after the first leave the state and paging
// starts over. Page 1 of 3 sets hasMoreActions, page 1 of 1 clears it.
void verdaneShowFirstPage(VerdaneState& state, const ActionsPageResponse& page) {
    state.actions = page.actions;
    state.filteredActions = groupActionsByDate(page.actions);
    state.currentPage = page.currentPage;
    state.totalPages = page.totalPages;
    state.totalItems = page.totalItems;
    state.hasMoreActions = page.currentPage < page.totalPages;
}

}  // namespace

// What is read again after a commitment write. Both parts travel together so that they can be
// published in one update.
struct ActionController::CommitmentsAndFirstPage {
    ActionsPageResponse actions;
    QList<domain::CommitmentEntity> commitments;
};

// ---- search

QCoro::Task<> ActionController::searchActions(domain::ActionSearchFilters filters) {
    const auto self = guardOf(this);
    // Each search takes a new number, and clearSearch() counts up too. If search 1 is still
    // running when search 2 starts, its generation is 1 against a counter of 2, so its late result
    // or error is dropped.
    const int generation = ++searchGeneration_;
    // The filters enter the state before the request runs, so the view shows them at once. This
    // must come before the call below, which moves them away.
    update([&](VerdaneState& s) {
        s.isSearchMode = true;
        s.searchKeyword = filters.keyword;
        s.searchType = filters.type;
        s.searchStartDate = filters.startDate;
        s.searchEndDate = filters.endDate;
        s.searchSeedIds = filters.seedIds.value_or(QList<qint64>{});
        s.searchCustomSeedIds = filters.customSeedIds.value_or(QStringList{});
    });
    auto searching = verdaneWriteOutcome(actions_->searchActions(std::move(filters)));
    const auto results = co_await std::move(searching);
    if (!self || searchGeneration_ != generation) {
        co_return;
    }
    if (results.error) {
        const Failure failure = verdaneFailure(results.error);
        // A failed search keeps search mode, the filters and the groups shown before it.
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return;
    }
    // Only the grouped list takes the results. `actions` keeps the loaded pages, from which
    // clearSearch() rebuilds the normal list without a request.
    update([&](VerdaneState& s) { s.filteredActions = groupActionsByDate(*results.value); });
}

void ActionController::clearSearch() {
    // Makes a search that is still running stale; its result would otherwise overwrite the list
    // restored here.
    ++searchGeneration_;
    update([](VerdaneState& s) {
        s.isSearchMode = false;
        s.searchKeyword.reset();
        s.searchType.reset();
        s.searchStartDate.reset();
        s.searchEndDate.reset();
        s.searchSeedIds.clear();
        s.searchCustomSeedIds.clear();
        s.filteredActions = groupActionsByDate(s.actions);
    });
}

// ---- action writes

QCoro::Task<> ActionController::publishFirstPageAfterWrite(QString successMessage) {
    // The shared tail of the action writes. The write has already succeeded, so a failed page read
    // is not reported: the old list stays, an earlier failure is cleared and the success text
    // still appears.
    const auto self = guardOf(this);
    auto fetching = verdaneWriteOutcome(actions_->getActions(true, 1, verdaneWritePageSize));
    const auto page = co_await std::move(fetching);
    if (!self) {
        co_return;
    }
    update([&](VerdaneState& s) {
        if (page.value) {
            verdaneShowFirstPage(s, *page.value);
        }
        s.failure.reset();
        s.successMessage = successMessage;
    });
}

// The result speaks of the write alone: it is true even when the page read after it fails.
QCoro::Task<bool> ActionController::createAction(domain::CreateActionRequest request) {
    const auto self = guardOf(this);
    auto creating = verdaneWriteOutcome(actions_->createAction(std::move(request)));
    const auto created = co_await std::move(creating);
    // With the controller gone nothing can be published, but the caller still learns whether the
    // write went through.
    if (!self) {
        co_return !created.error;
    }
    if (created.error) {
        const Failure failure = verdaneFailure(created.error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return false;
    }
    auto tail = publishFirstPageAfterWrite(QStringLiteral("行为记录成功"));
    co_await std::move(tail);
    co_return true;
}

// Follows the same path as createAction(), only without a returned value: an error goes into the
// state and gives false, and a success reloads the first page before the caller continues.
QCoro::Task<bool> ActionController::updateAction(domain::UpdateActionRequest request) {
    const auto self = guardOf(this);
    auto updating = verdaneWriteError(actions_->updateAction(std::move(request)));
    const VerdaneWriteError updatingOutcome = co_await std::move(updating);
    const std::exception_ptr error = updatingOutcome.error;
    if (!self) {
        co_return !error;
    }
    if (error) {
        const Failure failure = verdaneFailure(error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return false;
    }
    auto tail = publishFirstPageAfterWrite(QStringLiteral("行为更新成功"));
    co_await std::move(tail);
    co_return true;
}

// Unlike the other writes, this one throws its error to the caller. The steps are ordered: read
// the detail, delete the action, delete its images, then update the lists.
QCoro::Task<> ActionController::deleteAction(QString actionId) {
    const auto self = guardOf(this);
    const auto actions = actions_;
    // The image names must be read before the action is deleted. A failed read does not stop the
    // deletion; it leaves detail.value empty, and the image step is skipped.
    auto reading = verdaneWriteOutcome(actions->getActionDetail(actionId));
    const auto detail = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    auto deleting = verdaneWriteError(actions->deleteAction(actionId));
    const VerdaneWriteError deletingOutcome = co_await std::move(deleting);
    std::exception_ptr error = deletingOutcome.error;
    // With the controller gone the exception is the only way left to tell the caller that the
    // deletion failed.
    if (!self) {
        if (error) {
            std::rethrow_exception(error);
        }
        co_return;
    }
    // The images go only after the action itself was deleted, so a failed deletion does not leave
    // an action without its pictures.
    if (!error && detail.value && !detail.value->imageNames.isEmpty()) {
        try {
            const auto files = container_.read(fileApiServiceProvider);
            // Names the service kept are left behind; the deletion itself stands.
            auto removing = files->deleteActionImages(detail.value->imageNames);
            co_await std::move(removing);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) {
            co_return;
        }
    }
    if (error) {
        // A business refusal is only thrown on, leaving the state untouched for the caller to
        // report. Other errors are also recorded as the failure and clear an old success text.
        if (!verdaneIsBusinessRefusal(error)) {
            const Failure failure = verdaneFailure(error);
            update([&](VerdaneState& s) {
                s.failure = failure;
                s.successMessage.clear();
            });
        }
        std::rethrow_exception(error);
    }
    // The action's commitments went with it: they leave the current commitments now.
    update([&](VerdaneState& s) {
        // Both commitment lists are filtered here because publishFirstPageAfterWrite() touches
        // only the actions.
        const auto ownedByDeleted = [&](const domain::CommitmentEntity& c) { return c.actionId == actionId; };
        s.pendingCommitments.removeIf(ownedByDeleted);
        s.allCommitments.removeIf(ownedByDeleted);
    });
    auto tail = publishFirstPageAfterWrite(QStringLiteral("行为已删除"));
    co_await std::move(tail);
}

// ---- commitment writes

QCoro::Task<ActionController::CommitmentsAndFirstPage> ActionController::refreshCommitmentsAndFirstActionPage(
    bool forceRefresh) {
    // QCoro tasks start when they are created, so both reads are under way before the first is
    // awaited. Wrapping them as outcomes lets both finish before an error is thrown; otherwise a
    // failure of the first would leave the second running unobserved.
    auto commitmentsReading =
        verdaneWriteOutcome(forceRefresh ? commitments_->getCommitments(true) : commitments_->getCachedCommitments());
    auto pageReading = verdaneWriteOutcome(forceRefresh ? actions_->getActions(true, 1, verdaneWritePageSize)
                                                        : actions_->getCachedActionsPage(1, verdaneWritePageSize));
    auto commitments = co_await std::move(commitmentsReading);
    auto page = co_await std::move(pageReading);
    // When both reads failed, the commitments' error is the one the caller sees.
    if (commitments.error) {
        std::rethrow_exception(commitments.error);
    }
    if (page.error) {
        std::rethrow_exception(page.error);
    }
    co_return CommitmentsAndFirstPage{.actions = std::move(*page.value), .commitments = std::move(*commitments.value)};
}

void ActionController::publishCommitmentsAndFirstPage(const CommitmentsAndFirstPage& fresh, QString successMessage) {
    // One update for both lists, so that listeners do not see new actions beside old commitments.
    update([&](VerdaneState& s) {
        verdaneShowFirstPage(s, fresh.actions);
        setCommitments(s, fresh.commitments);
        s.failure.reset();
        s.successMessage = successMessage;
    });
}

// False means that the write itself failed. Once it is accepted the result is true, whatever the
// read after it does.
QCoro::Task<bool> ActionController::createCommitment(domain::CreateCommitmentRequest request) {
    const auto self = guardOf(this);
    auto creating = verdaneWriteOutcome(commitments_->createCommitment(std::move(request)));
    const auto created = co_await std::move(creating);
    if (!self) {
        co_return !created.error;
    }
    if (created.error) {
        const Failure failure = verdaneFailure(created.error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return false;
    }
    const QString success = QStringLiteral("承诺创建成功");
    // Passing false reads both lists from the cached copies, while completing or deleting a
    // commitment forces a refresh.
    auto reading = verdaneWriteOutcome(refreshCommitmentsAndFirstActionPage(false));
    const auto fresh = co_await std::move(reading);
    if (!self) {
        co_return true;
    }
    if (fresh.value) {
        publishCommitmentsAndFirstPage(*fresh.value, success);
    } else {
        // Accepted: a retry would make a second commitment. The list catches up later.
        update([&](VerdaneState& s) {
            s.failure.reset();
            s.successMessage = success;
        });
    }
    co_return true;
}

QCoro::Task<> ActionController::completeCommitment(QString commitmentId) {
    auto writing = writeCommitment(std::move(commitmentId), CommitmentWrite::complete);
    co_await std::move(writing);
}

QCoro::Task<> ActionController::deleteCommitment(QString commitmentId) {
    auto writing = writeCommitment(std::move(commitmentId), CommitmentWrite::remove);
    co_await std::move(writing);
}

// Shared by completing and deleting, which differ only in the repository call and the success
// text. A failed write is recorded in the state and not thrown, unlike in deleteAction().
QCoro::Task<> ActionController::writeCommitment(QString commitmentId, CommitmentWrite write) {
    const auto self = guardOf(this);
    // Only the chosen branch of the conditional is evaluated, so the id is moved once.
    auto writing =
        verdaneWriteError(write == CommitmentWrite::complete ? commitments_->completeCommitment(std::move(commitmentId))
                                                             : commitments_->deleteCommitment(std::move(commitmentId)));
    const VerdaneWriteError writingOutcome = co_await std::move(writing);
    const std::exception_ptr error = writingOutcome.error;
    if (!self) {
        co_return;
    }
    if (error) {
        // The lists stay as they were, since a failed write gives no reason to read them again.
        const Failure failure = verdaneFailure(error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return;
    }
    const QString success =
        write == CommitmentWrite::complete ? QStringLiteral("承诺已履行") : QStringLiteral("承诺删除成功");
    auto reading = verdaneWriteOutcome(refreshCommitmentsAndFirstActionPage(true));
    const auto fresh = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (fresh.value) {
        publishCommitmentsAndFirstPage(*fresh.value, success);
    } else {
        // The write stands although the lists could not be read again: the success text appears
        // over the old lists, and the read error is dropped.
        update([&](VerdaneState& s) {
            s.failure.reset();
            s.successMessage = success;
        });
    }
}

// ---- AI-analysis flags

QCoro::Task<> ActionController::clearAllAiAnalysisUnreadFlags() {
    // One try covers the whole loop, so the first flag that fails to be written ends it and the
    // later ones keep their value.
    try {
        const auto storage = container_.read(storageServiceProvider);
        const auto analyses = container_.read(aiAnalysisServiceProvider);
        // A copy, because the state can change while the loop waits. It covers only the actions
        // loaded now. After the first wait just these locals are used, so no guard on the
        // controller is needed.
        const QList<domain::ActionEntity> actions = state().actions;
        for (const auto& action : actions) {
            auto writing = storage->set(analyses->unreadKey(action.id), false);
            co_await std::move(writing);
        }
    } catch (...) {
        // A flag that stays set shows its mark again; nothing to report.
    }
}

}  // namespace verdane
