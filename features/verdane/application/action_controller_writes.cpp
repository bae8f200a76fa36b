// The controller's search and writes. Each write reports its outcome in the
// state: a success code whose text the home page shows, or the failure.
#include "core/auth/single_flight.h"
#include "core/di/provider.h"
#include "core/error/app_exceptions.h"
#include "core/platform/settled.h"
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/action_edit_offline_port.h"
#include "features/verdane/application/verdane_failure_text.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/domain/repositories/commitment_repository.h"
#include "features/verdane/domain/services/ai_analysis_service.h"

#include <QUuid>

namespace verdane {

using domain::ActionsPageResponse;

namespace {

// Shared by the service and cache reads that follow a write, so both give a first page of the same
// size.
constexpr int verdaneWritePageSize = 50;

// Needs a non-null error, because rethrowing an empty exception_ptr is undefined; deleteAction
// calls it only after testing for one.
bool verdaneIsBusinessRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const BusinessException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Replaces the loaded window instead of merging into it, so pages loaded further down leave the
// list. Page 1 of 3 sets `hasMoreActions`; page 1 of 1, or a total of 0 pages, clears it.
void verdaneShowFirstPage(VerdaneState& state, const ActionsPageResponse& page) {
    state.actions = page.actions;
    state.filteredActions = groupActionsByDate(page.actions);
    state.currentPage = page.currentPage;
    state.totalPages = page.totalPages;
    state.totalItems = page.totalItems;
    state.hasMoreActions = page.currentPage < page.totalPages;
}

}  // namespace

// The result of one combined read. It exists only when both halves were read, so the state never
// receives one without the other through it.
struct ActionController::CommitmentsAndFirstPage {
    ActionsPageResponse actions;
    QList<domain::CommitmentEntity> commitments;
};

// ---- search

QCoro::Task<> ActionController::searchActions(domain::ActionSearchFilters filters) {
    const auto self = guardOf(this);
    // Each search takes a new number. If search 1 is still running when search 2 starts, search 1
    // finds 2 on its return and drops its results, and its error too.
    const int generation = ++searchGeneration_;
    // The terms are shown before the results arrive. They must be copied before `filters` is moved
    // into the repository call below; missing id lists become empty, which clears those of an
    // earlier search.
    update([&](VerdaneState& s) {
        s.isSearchMode = true;
        s.searchKeyword = filters.keyword;
        s.searchType = filters.type;
        s.searchStartDate = filters.startDate;
        s.searchEndDate = filters.endDate;
        s.searchSeedIds = filters.seedIds.value_or(QList<qint64>{});
        s.searchCustomSeedIds = filters.customSeedIds.value_or(QStringList{});
    });
    auto searching = settled(actions_->searchActions(std::move(filters)));
    const auto results = co_await std::move(searching);
    if (!self || searchGeneration_ != generation) {
        co_return;
    }
    // A failed search stays in search mode and leaves the previously shown list in place; only the
    // failure is added.
    if (results.error) {
        const Failure failure = verdaneFailure(results.error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return;
    }
    update([&](VerdaneState& s) { s.filteredActions = groupActionsByDate(*results.value); });
}

void ActionController::clearSearch() {
    // Makes a search that is still running outdated, so that its late results cannot replace the
    // list restored below.
    ++searchGeneration_;
    update([](VerdaneState& s) {
        s.isSearchMode = false;
        s.searchKeyword.reset();
        s.searchType.reset();
        s.searchStartDate.reset();
        s.searchEndDate.reset();
        s.searchSeedIds.clear();
        s.searchCustomSeedIds.clear();
        // Rebuilt from the actions already loaded, without any new read.
        s.filteredActions = groupActionsByDate(s.actions);
    });
}

// ---- action writes

QCoro::Task<> ActionController::publishFirstPageAfterWrite(QString successCode) {
    const auto self = guardOf(this);
    // Passes true to force a refresh. Call this only after a write was accepted, because it
    // reports success whatever the read brings.
    auto fetching = settled(actions_->getActions(true, 1, verdaneWritePageSize));
    const auto page = co_await std::move(fetching);
    if (!self) {
        co_return;
    }
    update([&](VerdaneState& s) {
        // A failed read is dropped: the old list stays, and the success code is still set, since
        // the write itself went through.
        if (page.value) {
            verdaneShowFirstPage(s, *page.value);
        }
        s.failure.reset();
        s.successMessageCode = successCode;
    });
}

QCoro::Task<bool> ActionController::createAction(domain::CreateActionRequest request) {
    const auto self = guardOf(this);
    auto creating = settled(actions_->createAction(std::move(request)));
    const auto created = co_await std::move(creating);
    // Without a controller there is no state to update, but the caller still learns whether the
    // service accepted the action.
    if (!self) {
        co_return !created.error;
    }
    if (created.error) {
        const Failure failure = verdaneFailure(created.error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return false;
    }
    // Awaited before answering, so by the time the caller sees true, the re-read has ended and the
    // success code is set.
    auto tail = publishFirstPageAfterWrite(verdaneOutcome::actionCreated);
    co_await std::move(tail);
    co_return true;
}

QCoro::Task<bool> ActionController::createActionWithImages(domain::CreateActionRequest request, QStringList images) {
    const auto self = guardOf(this);
    const QString owner = *container_.read(currentUserIdProvider);
    const std::shared_ptr<ActionEditOfflinePort> offline = container_.read(actionEditOfflinePortProvider);
    // An id or time supplied by the caller is kept. Both are settled before the first wait, so
    // they do not depend on the controller surviving it.
    if (!request.actionId) {
        request.actionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    if (!request.createdAt) {
        request.createdAt = clock_();
    }
    // The copies travel with the request; the write path uploads them.
    QStringList copies = images;
    // Without the offline port the request carries the picked paths themselves. This flag limits
    // the later removals to copies made here.
    const bool keepsCopies = offline && !images.isEmpty();
    if (keepsCopies) {
        auto retaining = offline->retain(images);
        copies = co_await std::move(retaining);
        // The guard is tested first, as the container may be read only through a living
        // controller. A vanished controller is treated like a changed account: the copies go and
        // nothing is created.
        if (!self || *self->container_.read(currentUserIdProvider) != owner) {
            auto removing = offline->remove(copies);
            co_await std::move(removing);
            throw UnauthorizedException(verdaneAccountChangedText);
        }
    }
    request.localImagePaths = copies;
    auto creating = self->createAction(std::move(request));
    const bool created = co_await std::move(creating);
    // After a success the copies stay, because the accepted request names them.
    if (!created && keepsCopies) {
        auto removing = offline->remove(copies);
        co_await std::move(removing);
    }
    co_return created;
}

// Does not throw for a refused update: false comes with the reason in `failure`, which
// editOnlineAction reads straight after.
QCoro::Task<bool> ActionController::updateAction(domain::UpdateActionRequest request) {
    const auto self = guardOf(this);
    auto updating = settled(actions_->updateAction(std::move(request)));
    const Settled<void> updatingOutcome = co_await std::move(updating);
    const std::exception_ptr error = updatingOutcome.error;
    if (!self) {
        co_return !error;
    }
    if (error) {
        const Failure failure = verdaneFailure(error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return false;
    }
    auto tail = publishFirstPageAfterWrite(verdaneOutcome::actionUpdated);
    co_await std::move(tail);
    co_return true;
}

QCoro::Task<> ActionController::deleteAction(QString actionId) {
    const auto self = guardOf(this);
    const auto actions = actions_;
    // Read before the deletion, because the image names are needed afterwards, when the action is
    // gone. A failed read does not stop the deletion; the images are then left alone.
    auto reading = settled(actions->getActionDetail(actionId));
    const auto detail = co_await std::move(reading);
    // Gone before the deletion was sent: the action is not deleted, and the caller gets no error.
    if (!self) {
        co_return;
    }
    auto deleting = settled(actions->deleteAction(actionId));
    const Settled<void> deletingOutcome = co_await std::move(deleting);
    std::exception_ptr error = deletingOutcome.error;
    if (!self) {
        // The deletion was already attempted, so its error still reaches the caller even though no
        // state can record it.
        if (error) {
            std::rethrow_exception(error);
        }
        co_return;
    }
    // Images are removed only once the action's deletion succeeded, so a refused deletion leaves
    // the action with its images.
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
        // A business refusal leaves the state untouched and goes to the caller alone. Any other
        // error is recorded, and an earlier success code is cleared so that the two do not show
        // together; then it is thrown as well.
        if (!verdaneIsBusinessRefusal(error)) {
            const Failure failure = verdaneFailure(error);
            update([&](VerdaneState& s) {
                s.failure = failure;
                s.successMessageCode.clear();
            });
        }
        std::rethrow_exception(error);
    }
    // The action's commitments went with it: they leave the current commitments now.
    update([&](VerdaneState& s) {
        const auto ownedByDeleted = [&](const domain::CommitmentEntity& c) { return c.actionId == actionId; };
        // The re-read below fetches actions only, so without this step the deleted action's
        // commitments would stay in both lists.
        s.pendingCommitments.removeIf(ownedByDeleted);
        s.allCommitments.removeIf(ownedByDeleted);
    });
    auto tail = publishFirstPageAfterWrite(verdaneOutcome::actionDeleted);
    co_await std::move(tail);
}

// ---- commitment writes

QCoro::Task<ActionController::CommitmentsAndFirstPage> ActionController::refreshCommitmentsAndFirstActionPage(
    bool forceRefresh) {
    // `forceRefresh` chooses the source for both reads: the service when true, the local cache
    // when false. Both are created before either is awaited.
    auto commitmentsReading =
        settled(forceRefresh ? commitments_->getCommitments(true) : commitments_->getCachedCommitments());
    auto pageReading = settled(forceRefresh ? actions_->getActions(true, 1, verdaneWritePageSize)
                                            : actions_->getCachedActionsPage(1, verdaneWritePageSize));
    auto commitments = co_await std::move(commitmentsReading);
    auto page = co_await std::move(pageReading);
    // Errors are looked at only after both reads have ended, so neither is abandoned midway. If
    // both failed, the commitments' error is the one reported.
    if (commitments.error) {
        std::rethrow_exception(commitments.error);
    }
    if (page.error) {
        std::rethrow_exception(page.error);
    }
    co_return CommitmentsAndFirstPage{.actions = std::move(*page.value), .commitments = std::move(*commitments.value)};
}

void ActionController::publishCommitmentsAndFirstPage(const CommitmentsAndFirstPage& fresh, QString successCode) {
    // One update carries lists, cleared failure and success code, so observers do not see new
    // actions beside old commitments.
    update([&](VerdaneState& s) {
        verdaneShowFirstPage(s, fresh.actions);
        setCommitments(s, fresh.commitments);
        s.failure.reset();
        s.successMessageCode = successCode;
    });
}

QCoro::Task<bool> ActionController::createCommitment(domain::CreateCommitmentRequest request) {
    const auto self = guardOf(this);
    auto creating = settled(commitments_->createCommitment(std::move(request)));
    const auto created = co_await std::move(creating);
    // From here on the answer depends only on whether the commitment was accepted, not on whether
    // it could be shown.
    if (!self) {
        co_return !created.error;
    }
    if (created.error) {
        const Failure failure = verdaneFailure(created.error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return false;
    }
    const QString success = verdaneOutcome::commitmentCreated;
    // False reads the cached lists, whereas writeCommitment forces a refresh of both after its
    // write.
    auto reading = settled(refreshCommitmentsAndFirstActionPage(false));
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
            s.successMessageCode = success;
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
// code. Callers get no result and no error from a failed write; the outcome is found in the state
// alone.
QCoro::Task<> ActionController::writeCommitment(QString commitmentId, CommitmentWrite write) {
    const auto self = guardOf(this);
    // Only the chosen branch runs, so one write is sent and the id is moved once.
    auto writing =
        settled(write == CommitmentWrite::complete ? commitments_->completeCommitment(std::move(commitmentId))
                                                   : commitments_->deleteCommitment(std::move(commitmentId)));
    const Settled<void> writingOutcome = co_await std::move(writing);
    const std::exception_ptr error = writingOutcome.error;
    if (!self) {
        co_return;
    }
    // The lists are not re-read after a failed write; they stay as they were, with the failure
    // beside them.
    if (error) {
        const Failure failure = verdaneFailure(error);
        update([&](VerdaneState& s) { s.failure = failure; });
        co_return;
    }
    const QString success =
        write == CommitmentWrite::complete ? verdaneOutcome::commitmentFulfilled : verdaneOutcome::commitmentDeleted;
    auto reading = settled(refreshCommitmentsAndFirstActionPage(true));
    const auto fresh = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (fresh.value) {
        publishCommitmentsAndFirstPage(*fresh.value, success);
    } else {
        // The write was accepted although the re-read failed, so success is reported over the old
        // lists, which may still show the commitment as it was.
        update([&](VerdaneState& s) {
            s.failure.reset();
            s.successMessageCode = success;
        });
    }
}

// ---- AI-analysis flags

QCoro::Task<> ActionController::clearAllAiAnalysisUnreadFlags() {
    try {
        const auto analyses = container_.read(aiAnalysisServiceProvider);
        // Works on its own copy, since the state's list may be replaced while a flag is being
        // written. Only loaded actions are covered, not those on later pages.
        const QList<domain::ActionEntity> actions = state().actions;
        // Flags are written one after another, and the first failure ends the loop: if the second
        // of five fails, the last three are not tried.
        for (const auto& action : actions) {
            auto writing = analyses->markAsRead(action.id);
            co_await std::move(writing);
        }
    } catch (...) {
        // A flag that stays set shows its mark again; nothing to report.
    }
}

// Nothing of the controller is touched after the wait, so no guard is taken here or in
// isAiAnalysisUnread.
QCoro::Task<bool> ActionController::hasAiAnalysis(QString actionId) {
    const auto analyses = container_.read(aiAnalysisServiceProvider);
    auto asking = analyses->hasAnalysis(std::move(actionId));
    co_return co_await std::move(asking);
}

// Nothing is caught, so a failure is not mistaken for a flag that is read, unlike in
// clearAllAiAnalysisUnreadFlags, which swallows it.
QCoro::Task<bool> ActionController::isAiAnalysisUnread(QString actionId) {
    const auto analyses = container_.read(aiAnalysisServiceProvider);
    auto asking = analyses->isUnread(std::move(actionId));
    co_return co_await std::move(asking);
}

}  // namespace verdane
