#pragma once
// The check-in editor's state machine: loading the definition, the session
// and the local drafts; the 250 ms draft flush through one write chain; the
// actions (save, finalize, advice, review, updated form, legacy recovery),
// each through one guarded runner. It composes the jobs that have a class of
// their own: the draft writes (CheckinDraftWriter), the advice poll
// (CheckinAdvicePoll), the recovery of an unanswered submission
// (CheckinSubmissionRecovery), what an older version of the app left
// (CheckinLegacyRecords) and the rules of a newer revision on the service
// (CheckinRevisionConflict). The page feeds it the form's answers and the
// app's lifecycle and shows the state; every wait is followed by a check that
// the controller still lives.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/checkins/application/checkin_editor_state.h"

#include <QCoroTask>

#include <Qt>

#include <functional>
#include <memory>

namespace verdane {

class AccountDocumentStore;
class CheckinAdvicePoll;
class CheckinDraftWriter;
class CheckinLegacyRecords;
class CheckinSubmissionRecovery;
class CheckinSessionRepository;
class OneShotTimers;
class PendingTimer;
class TavixFormDrafts;
class TavixLegacyCheckins;

struct CheckinConfirmRequest {
    enum class Kind { updatedForm, updatedAdvice, paidAdvice };
    Kind kind = Kind::updatedForm;
    // For a paid round: the most it can cost and the balance, as the quote gives them.
    QString maximum;
    QString balance;
};

struct CheckinEditorServices {
    std::shared_ptr<CheckinSessionRepository> repository;
    // The account's documents the draft writer keeps the draft in (those of the repository).
    std::shared_ptr<AccountDocumentStore> draftDocuments;
    // The form drafts of an older version of the app; none when signed out.
    std::shared_ptr<TavixFormDrafts> formDrafts;
    std::shared_ptr<TavixLegacyCheckins> legacyRequests;
    std::shared_ptr<OneShotTimers> timers;
    std::function<qint64()> nowMs;
    // The views a submission changes (course id, check-in id).
    std::function<void(std::optional<qint64>, qint64)> refreshSubmissionViews;
};

class CheckinEditorController : public StateNotifier<CheckinEditorState> {
    Q_OBJECT
public:
    using Confirm = std::function<QCoro::Task<bool>(CheckinConfirmRequest)>;

    CheckinEditorController(qint64 checkinId, CheckinEditorServices services);
    ~CheckinEditorController() override;

    qint64 checkinId() const { return checkinId_; }
    // The dialog of the updated-form switch and of a paid advice round; without one the answer is no.
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    QCoro::Task<> load();
    void changed(Json answers);
    QCoro::Task<> flush();
    void setFeedbackRequested(bool requested);
    void appStateChanged(Qt::ApplicationState applicationState);
    // Writes what is waiting and stops every timer; the page calls it when it closes.
    void close();

    QCoro::Task<> refresh();
    QCoro::Task<> finalize();
    QCoro::Task<> requestAdvice();
    QCoro::Task<> recover();
    QCoro::Task<> review();
    QCoro::Task<> recoverLegacy();
    QCoro::Task<> useUpdatedForm();
    QCoro::Task<> keepLocal();
    QCoro::Task<> adoptServer();
    // The outcome of opening the record page after a legacy recovery has been used.
    void consumeOpenRecord();

private:
    using Action = std::function<QCoro::Task<>()>;

    QCoro::Task<> run(Action action, bool keepDraftEditable = false);
    QCoro::Task<bool> refreshDefinition();
    QCoro::Task<bool> save(bool complete);
    QCoro::Task<> afterClosed();
    QCoro::Task<> finishDraftUpdate(CheckinSession canceled);
    QCoro::Task<> runFinalize();
    QCoro::Task<> runRequestAdvice();
    QCoro::Task<> runRefresh();
    QCoro::Task<> runReview();
    QCoro::Task<> runRecoverLegacy();
    QCoro::Task<> runUseUpdatedForm();
    QCoro::Task<> handleAvailabilityRefusal(UserApiException error);
    void acceptRefreshedSession(const CheckinSession& newer);
    void reportError(std::exception_ptr error);
    void reportText(const QString& text);
    void takeDefinition(const Json& object);
    Json draftDocument() const;
    void update(const std::function<void(CheckinEditorState&)>& change);

    qint64 checkinId_;
    CheckinEditorServices services_;
    Confirm confirm_;
    std::unique_ptr<PendingTimer> debounce_;
    std::unique_ptr<CheckinDraftWriter> drafts_;
    std::unique_ptr<CheckinAdvicePoll> advicePoll_;
    std::unique_ptr<CheckinSubmissionRecovery> recovery_;
    std::unique_ptr<CheckinLegacyRecords> legacy_;
    bool closed_ = false;
    OwnedTasks tasks_;

Q_SIGNALS:
    void draftWritten();
};

}  // namespace verdane
