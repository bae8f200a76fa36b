#pragma once
// What the detail page of one practice entry shows and does, for the account
// that was signed in when it opened: the entry (the stored copy at once, then
// the service's), the occurrence it completes, and the changes made from the
// page (note, occurrence, void and restore, detaching records), each followed
// by a fresh read. Only the newest read may change what is shown.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "features/practice/application/practice_entry_composer_form.h"
#include "features/practice/domain/practice_detach_request_ids.h"
#include "features/practice/domain/practice_entry.h"
#include "features/practice/domain/practice_plan.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class PracticeRepository;
class ProviderContainer;

struct PracticeEntryDetailState {
    // Refusals of the page itself, worded by the view.
    enum class Notice {
        none,
        freeEntry,    // a free entry has no planned occurrence to correct
        alreadySent,  // the queued entry was sent; its result must be known first
    };
    std::optional<PracticeEntry> entry;
    std::exception_ptr error;
    Notice notice = Notice::none;
    bool busy = false;
    std::optional<PracticeOccurrence> occurrence;
    bool occurrenceLoading = false;
    // The first read has finished (shown or failed).
    bool settled = false;

    bool hasError() const { return error || notice != Notice::none; }
    bool localPending() const;
    bool voided() const;
};

class PracticeEntryDetailController : public StateNotifier<PracticeEntryDetailState> {
public:
    // The occurrences offered for a correction; the answer is the chosen id or none.
    using OccurrenceChooser = std::function<QCoro::Task<std::optional<QString>>(std::vector<PracticeOccurrence>)>;
    // Shows the revisions and completes when they are closed.
    using RevisionPresenter = std::function<QCoro::Task<>(std::vector<Json>)>;

    PracticeEntryDetailController(ProviderContainer& container, QString entryId);

    const QString& entryId() const { return entryId_; }
    bool ownerSignedIn() const;

    // Reads the entry and its occurrence; never fails (a failure goes into the state).
    QCoro::Task<> load();
    QCoro::Task<> voidEntry(QString reason);
    QCoro::Task<> restoreEntry();
    QCoro::Task<> editNote(QString note);
    QCoro::Task<> correctOccurrence(OccurrenceChooser choose);
    QCoro::Task<> showRevisions(RevisionPresenter present);
    // Detaches one record ("actions" or "commitments") under the request id
    // this page keeps for that record and version.
    QCoro::Task<> detach(QString kind, QString recordId);

    // The composer opening that appends to the shown entry (with its plan), or
    // none after a failure, which goes into the state.
    QCoro::Task<std::optional<PracticeComposerOpening>> appendOpening();
    // The composer opening that edits the queued entry, or none: no queued
    // operation, or one already sent (the state says so).
    QCoro::Task<std::optional<PracticeComposerOpening>> localEditOpening();

    // The occurrences a correction may choose from: pending ones that open
    // (scheduled time less 15 minutes) no later than `now`, in order.
    static std::vector<PracticeOccurrence> correctionCandidates(const std::vector<PracticeOccurrence>& occurrences,
                                                                qint64 now);

private:
    using Change = std::function<QCoro::Task<>()>;
    QCoro::Task<> execute(Change change);
    qint64 version() const;
    QCoro::Task<> correctionSteps(std::shared_ptr<PracticeRepository> repository, Json entry, QString planId,
                                  qint64 at, qint64 now, qint64 anchorTime, OccurrenceChooser choose);
    static QCoro::Task<> revisionSteps(std::shared_ptr<PracticeRepository> repository, QString entryId,
                                       RevisionPresenter present);
    static QCoro::Task<> detachSteps(std::shared_ptr<PracticeRepository> repository, QString path, QString requestId,
                                     qint64 at);

    ProviderContainer& container_;
    QString entryId_;
    QString owner_;
    int loadGeneration_ = 0;
    PracticeDetachRequestIds detachRequests_;
};

}  // namespace verdane
