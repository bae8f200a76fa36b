/*
 * Drives the detail view of one commitment: refresh() replaces the record or marks it as queued,
 * and mutate() writes and then renews what other views show. Errors of both end in the state's
 * notice. The user id taken at construction is compared with the current one before a fetched
 * record is shown or a write starts. After a wait the coroutines check a guard before they touch
 * the controller, which may have been destroyed meanwhile.
 */
#include "features/verdane/application/commitment_detail_controller.h"

#include "core/di/provider.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/domain/repositories/commitment_detail_reader.h"
#include "features/verdane/domain/repositories/commitment_repository.h"

namespace verdane {

// The queue check, reader and repository are taken once, so a later change in the container does
// not swap them under an open view.
CommitmentDetailController::CommitmentDetailController(ProviderContainer& container,
                                                       domain::CommitmentEntity commitment)
    : StateNotifier(CommitmentDetailState{.record = std::move(commitment)}),
      container_(container),
      owner_(*container.read(currentUserIdProvider)),
      queuedCheck_(*container.read(verdaneQueuedRecordCheckProvider)),
      reader_(container.read(commitmentDetailReaderProvider)),
      repository_(container.read(commitmentRepositoryProvider)) {}

bool CommitmentDetailController::ownerSignedIn() const { return *container_.read(currentUserIdProvider) == owner_; }

QCoro::Task<> CommitmentDetailController::refresh() {
    const auto self = guardOf(this);
    const QString id = state().record.id;
    // Local copies keep the check and the reader usable across the waits without going through the
    // controller.
    const VerdaneQueuedRecordCheck queuedCheck = queuedCheck_;
    const auto reader = reader_;
    try {
        auto checking = queuedCheck(id);
        const bool queued = co_await std::move(checking);
        if (!self) {
            co_return;
        }
        // A queued record is not fetched: the one the view opened with stays, so the service's
        // version cannot replace it.
        if (queued) {
            self->update([](CommitmentDetailState& s) {
                s.queued = true;
                s.refreshed = true;
            });
            co_return;
        }
        auto reading = reader->getCommitmentDetail(id);
        domain::CommitmentEntity fresh = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        // The account may have changed during the read. The fresh record is then dropped, but
        // refreshed is still set so that the view stops waiting.
        const bool ownRecord = self->ownerSignedIn();
        self->update([&](CommitmentDetailState& s) {
            if (ownRecord) {
                s.record = std::move(fresh);
            }
            s.refreshed = true;
        });
    } catch (...) {
        // A failing queue check lands here too, which leaves queued false and the opening record
        // in place.
        const std::exception_ptr error = std::current_exception();
        if (self) {
            self->update([&](CommitmentDetailState& s) {
                s.refreshed = true;
                s.notice = CommitmentDetailNotice{CommitmentDetailNotice::Reason::cachedCopyShown, error};
            });
        }
    }
}

QCoro::Task<bool> CommitmentDetailController::mutate(bool remove) {
    const auto self = guardOf(this);
    if (!ownerSignedIn()) {
        co_return false;
    }
    update([](CommitmentDetailState& s) {
        s.busy = true;
        s.notice.reset();
    });
    const QString id = state().record.id;
    const auto repository = repository_;
    // The container gets its own guard because the renewal after the write needs only the
    // container, which can outlive this controller.
    ProviderContainer* container = &container_;
    const auto containerAlive = guardOf(container);
    std::exception_ptr failure;
    try {
        auto writing = remove ? repository->deleteCommitment(id) : repository->completeCommitment(id);
        co_await std::move(writing);
        // The write stands: the other views catch up even when this one has closed meanwhile.
        if (!containerAlive) {
            co_return false;
        }
        invalidatePractice(*container);
        const auto home = container->read(verdaneControllerProvider);
        auto reloading = home->reloadLocalData();
        co_await std::move(reloading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed view gets false even after a write that went through, as there is no state left to
    // report to.
    if (!self) {
        co_return false;
    }
    self->update([&](CommitmentDetailState& s) {
        s.busy = false;
        if (failure) {
            s.notice = CommitmentDetailNotice{CommitmentDetailNotice::Reason::writeFailed, failure};
        }
    });
    co_return !failure;
}

}  // namespace verdane
