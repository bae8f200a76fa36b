#pragma once
// What the commitment detail view shows and does, for the account that was
// signed in when it opened: the record (the service's newest version once
// read, unless the offline queue owns it), whether a fulfil or delete runs,
// and why a notice is shown. The view makes one per opening and shows
// nothing once another account is signed in.
#include "core/di/state_notifier.h"
#include "features/verdane/application/verdane_queued_record_check.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class ProviderContainer;

namespace domain {
class CommitmentDetailReader;
class CommitmentRepository;
}  // namespace domain

struct CommitmentDetailNotice {
    enum class Reason {
        // The service's version could not be read: the record shown is the one the view opened with.
        cachedCopyShown,
        // A fulfil or delete failed; the view stays open and can try again.
        writeFailed,
    };
    Reason reason;
    std::exception_ptr error;

    bool operator==(const CommitmentDetailNotice&) const = default;
};

struct CommitmentDetailState {
    domain::CommitmentEntity record;
    bool busy = false;
    // An operation of the offline queue owns the record; decided once, by the opening read.
    bool queued = false;
    // The opening read has finished.
    bool refreshed = false;
    std::optional<CommitmentDetailNotice> notice;

    bool operator==(const CommitmentDetailState&) const = default;
};

class CommitmentDetailController : public StateNotifier<CommitmentDetailState> {
public:
    // Reads the current account's entries now; the owner is the user signed in now.
    CommitmentDetailController(ProviderContainer& container, domain::CommitmentEntity commitment);

    const QString& owner() const { return owner_; }
    // Whether the owner is still the signed-in user.
    bool ownerSignedIn() const;

    // Reads the service's version unless the queue owns the record; never fails.
    QCoro::Task<> refresh();
    // Fulfils (`remove` false) or deletes the record, then renews the practice
    // views and the home list. True once done; a failure goes into `notice`.
    QCoro::Task<bool> mutate(bool remove);

private:
    ProviderContainer& container_;
    QString owner_;
    VerdaneQueuedRecordCheck queuedCheck_;
    std::shared_ptr<domain::CommitmentDetailReader> reader_;
    std::shared_ptr<domain::CommitmentRepository> repository_;
};

}  // namespace verdane
