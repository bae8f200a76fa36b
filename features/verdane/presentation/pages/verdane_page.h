#pragma once
// The home page of the action records: the offline banner, in search mode the
// search-results bar, and one list with pull-to-refresh holding the current
// commitments and the timeline of actions and independent commitments by
// day. It turns the controller's failures and success texts into messages,
// keeps its scroll offset per user, loads more near the end, holds history
// reads back while the list scrolls and prefetches the cards' data.
#include "core/di/guard.h"
#include "core/platform/owned_tasks.h"
#include "features/verdane/application/verdane_state.h"
#include "features/verdane/domain/entities/verdane_requests.h"
#include "features/verdane/domain/entities/verdane_timeline.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QListView;
class QTimer;

namespace verdane {

class ActionController;
class RecordCreationButton;
class AppPullToRefresh;
class HistoryReadGate;
class PagedListItems;
class PagedListModel;
class PagedListRow;
class ProviderContainer;
class PageScrollMemory;
class VerdaneCardPrefetch;
struct VerdaneListItem;

class VerdanePage : public QWidget {
    Q_OBJECT
public:
    explicit VerdanePage(ProviderContainer& container, QWidget* parent = nullptr);
    ~VerdanePage() override;

    // What the page shows now (for its tests).
    const VerdaneState& shownState() const { return shown_; }
    QListView* list() const { return list_; }
    bool wide() const { return wide_; }
    VerdaneCardPrefetch* prefetch() const { return prefetch_; }
    // The text of an outcome code the controller sets, in the page's language.
    static QString localizedSuccessMessage(const QWidget* context, const QString& code);

    // Shows the compact practice home of `type` between the commitments and
    // the dated actions (none for an empty type); hidden while searching.
    void setPracticeType(const QString& type);
    QString practiceType() const { return practiceType_; }
    QWidget* practiceSection() const { return practiceHost_; }

    // Opens the create-commitment form, for the action `actionId` or for none.
    QCoro::Task<> showCreateCommitmentDialog(std::optional<QString> actionId = std::nullopt);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void connectController();
    void syncGate();
    void syncUser();
    void onState(const std::optional<VerdaneState>& previous, const VerdaneState& next);
    void render();
    void renderCommitments();
    void renderFooter();
    QWidget* buildItem(const VerdaneListItem& item);
    QWidget* buildTimelineCard(const domain::VerdaneTimelineRecord& record, const std::optional<QStringList>& images,
                               const std::optional<bool>& unread);
    QWidget* buildCommitmentCard(const domain::CommitmentEntity& commitment);
    void toggleDay(const QString& label);
    QString formatDateKey(const QDateTime& time) const;
    void placeFloatingButton();
    void onScroll();
    void onScrollActivityChanged(bool scrolling);
    void schedulePrefetch();

    // The add-action form, filled in by the action views; until then the page
    // offers no entry to it.
    void showAddActionDialog();
    void navigateToActionDetail(const domain::ActionEntity& action);
    QCoro::Task<> runAddActionDialog();
    QCoro::Task<> openActionDetail(domain::ActionEntity action);
    // Saves the add form's action through the controller; true once created.
    static QCoro::Task<bool> createAction(Guard<VerdanePage> self, domain::CreateActionRequest request,
                                          QStringList images);
    QCoro::Task<> openCommitmentDetail(domain::CommitmentEntity commitment);
    QCoro::Task<> completeCommitment(QString commitmentId);
    QCoro::Task<> refreshHome();
    QCoro::Task<> restoreScrollPosition();
    void saveScrollPosition();
    static bool isSameActionList(const std::optional<VerdaneState>& previous, const VerdaneState& next);

    ProviderContainer& container_;
    std::shared_ptr<ActionController> controller_;
    std::shared_ptr<HistoryReadGate> gate_;
    std::shared_ptr<PageScrollMemory> scrollPositions_;
    std::optional<QString> userId_;
    VerdaneState shown_;
    std::optional<VerdaneState> previous_;
    QMetaObject::Connection stateConnection_;
    std::vector<std::shared_ptr<void>> subscriptions_;
    bool wide_ = false;
    std::optional<QString> lastCreatedActionId_;
    QHash<QString, bool> folded_;
    QString toggledDay_;
    bool scrolling_ = false;
    bool restyleQueued_ = false;

    QWidget* banner_ = nullptr;
    QWidget* searchBar_ = nullptr;
    QListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
    QWidget* commitmentsHost_ = nullptr;
    QWidget* practiceHost_ = nullptr;
    QString practiceType_;
    PagedListRow* footer_ = nullptr;
    AppPullToRefresh* pull_ = nullptr;
    RecordCreationButton* recordButton_ = nullptr;
    QTimer* scrollQuiet_ = nullptr;
    VerdaneCardPrefetch* prefetch_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
