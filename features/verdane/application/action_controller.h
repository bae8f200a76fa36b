#pragma once
// The controller behind the home page: it shows the cached first page at
// once, then synchronises every action and commitment in the background, and
// runs the home page's refreshes, paging, search and writes. Outcomes go into
// the state (`successMessageCode`, `failure`), never out as errors, except for
// a refused action deletion and a save that the signed-in account outlived.
//
// Other features call in: the change feed runs `refreshHomePage`; the offline
// sync, the practice journal and the commitment
// detail page run `reloadLocalData` after local records changed.
#include "core/di/state_notifier.h"
#include "features/verdane/application/action_edit.h"
#include "features/verdane/application/verdane_state.h"
#include "features/verdane/domain/entities/verdane_requests.h"
#include "features/verdane/domain/repositories/action_repository.h"

#include <QCoroTask>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class ActionEditOfflinePort;
class ProviderContainer;
template <typename T>
class SingleFlight;

namespace domain {
class CommitmentRepository;
}  // namespace domain

class ActionController : public StateNotifier<VerdaneState> {
public:
    // Completes once history reads may run; fails once the account's gate has ended.
    using WaitForIdle = std::function<QCoro::Task<>()>;
    using Clock = std::function<QDateTime()>;

    // Starts the initial load. `container` is read at the moment of use (the
    // storage and the file service); it outlives the controller.
    ActionController(std::shared_ptr<domain::ActionRepository> actions,
                     std::shared_ptr<domain::CommitmentRepository> commitments, ProviderContainer& container,
                     WaitForIdle waitForHistoryIdle, Clock clock = {});
    ~ActionController() override;

    // Completes once the cached data is shown; the background synchronisation it starts runs on.
    QCoro::Task<> loadInitialData();
    // True when fresh data was shown; false when the refresh failed or the controller is gone.
    QCoro::Task<bool> refreshHomePage();
    // A home refresh unless the last good one finished less than 30 s ago.
    QCoro::Task<> refreshIfStale();
    // Shows the local cache again; never fails.
    QCoro::Task<> reloadLocalData();
    // The next page behind the window; never fails.
    QCoro::Task<> loadMoreActions();
    void toggleCommitmentsModuleCollapsed();
    void clearSuccessMessage();
    void clearError();

    // Searches the cached actions; only the latest search shows its results.
    QCoro::Task<> searchActions(domain::ActionSearchFilters filters);
    void clearSearch();
    // True when the service (or the offline queue) accepted the action.
    QCoro::Task<bool> createAction(domain::CreateActionRequest request);
    // Keeps device copies of the picked images with the request (through the
    // offline port, when there is one) and creates the action, with a new id
    // and the clock's time when the request has none; true once accepted.
    // Everything the save needs is read before the copies are made: when the
    // signed-in account changes meanwhile, the copies are removed again and
    // it fails with an UnauthorizedException, creating nothing.
    QCoro::Task<bool> createActionWithImages(domain::CreateActionRequest request, QStringList images);
    QCoro::Task<bool> updateAction(domain::UpdateActionRequest request);
    // Saves an edit. While the action is an editable queued draft, the edit
    // rewrites the draft and keeps new images as device copies; otherwise the
    // new images are uploaded, the action is updated and, once that is saved,
    // the images the edit took out are deleted from the service. The uploads
    // of a refused update are deleted again; those of an update whose outcome
    // is unknown are kept. Never throws: the outcome says how it ended, and a
    // save that the signed-in account outlived ends with an
    // UnauthorizedException in it (its uploads are left to the service).
    QCoro::Task<ActionEditOutcome> editAction(ActionEdit edit);
    // Fails with the deletion's error: a BusinessException unchanged (the
    // state is left alone), any other error after it went into the state.
    QCoro::Task<> deleteAction(QString actionId);
    // True when the commitment was accepted; a failed re-read afterwards
    // still counts as accepted, so that a retry cannot create it twice.
    QCoro::Task<bool> createCommitment(domain::CreateCommitmentRequest request);
    QCoro::Task<> completeCommitment(QString commitmentId);
    QCoro::Task<> deleteCommitment(QString commitmentId);
    // Marks the AI analyses of the loaded actions as read; never fails.
    QCoro::Task<> clearAllAiAnalysisUnreadFlags();
    // Whether this account holds an AI analysis of the action (false when the
    // lookup fails), and whether it is marked unread (storage failures reach the caller).
    QCoro::Task<bool> hasAiAnalysis(QString actionId);
    QCoro::Task<bool> isAiAnalysisUnread(QString actionId);

private:
    struct AuthoritativeData;
    struct CommitmentsAndFirstPage;
    enum class CommitmentWrite { complete, remove };

    QCoro::Task<> syncAllDataInBackground();
    QCoro::Task<AuthoritativeData> synchronizeAllData(bool publishFirstPage);
    QCoro::Task<AuthoritativeData> runSynchronization(bool publishFirstPage);
    void applyAuthoritativeData(const AuthoritativeData& data);
    QCoro::Task<bool> runHomeRefresh();
    QCoro::Task<> publishFirstPageAfterWrite(QString successCode);
    QCoro::Task<ActionEditOutcome> editQueuedAction(ActionEdit edit, std::shared_ptr<ActionEditOfflinePort> offline,
                                                    QString owner);
    QCoro::Task<ActionEditOutcome> editOnlineAction(ActionEdit edit, QString owner);
    bool outlivedBy(const QString& owner) const;
    QCoro::Task<CommitmentsAndFirstPage> refreshCommitmentsAndFirstActionPage(bool forceRefresh);
    QCoro::Task<> writeCommitment(QString commitmentId, CommitmentWrite write);
    void publishCommitmentsAndFirstPage(const CommitmentsAndFirstPage& fresh, QString successCode);
    void setCommitments(VerdaneState& state, const QList<domain::CommitmentEntity>& commitments) const;
    QList<domain::CommitmentEntity> pendingCommitmentsFrom(const QList<domain::CommitmentEntity>& commitments) const;

    std::shared_ptr<domain::ActionRepository> actions_;
    std::shared_ptr<domain::CommitmentRepository> commitments_;
    ProviderContainer& container_;
    WaitForIdle waitForHistoryIdle_;
    Clock clock_;
    std::unique_ptr<SingleFlight<AuthoritativeData>> inFlightSync_;
    std::unique_ptr<SingleFlight<bool>> inFlightHomeRefresh_;
    std::optional<QDateTime> lastSuccessfulSyncAt_;
    bool loadMoreFromServer_ = false;
    int dataGeneration_ = 0;
    int pageGeneration_ = 0;
    int searchGeneration_ = 0;
};

// The actions ordered by time filed, newest first.
QList<domain::ActionEntity> groupActionsByDate(QList<domain::ActionEntity> actions);
// By deadline, those without one last.
QList<domain::CommitmentEntity> sortCommitmentsByDeadline(QList<domain::CommitmentEntity> commitments);

}  // namespace verdane
