#pragma once
// The goals section: one list whose header row holds the filter chips and
// whose rows hold the goals the current filter selects, one card per row in
// one column, or two in a wide landscape window, and every goal action behind
// confirmations. The list is a PagedListModel of GoalListItems: a state change
// replaces only the rows whose goals changed, and cards are built only for the
// rows near the viewport. It turns the goal
// controller's success codes and failures into snack bars (a failure goes to
// a submitting goal form first), shows an error view with a retry when
// nothing could be loaded, refreshes on a pull, and keeps its scroll
// position per user.
#include "features/goals/application/goal_state.h"
#include "features/goals/presentation/widgets/goal_deadline_progress.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QListView;
class QStackedLayout;

namespace verdane {

class AppAdaptiveFloatingActionButton;
class AppLocalizations;
class GoalController;
class GoalFilterChips;
class PagedListItems;
class PagedListModel;
class PagedListRow;
class PagedListView;
class ProviderContainer;
class PageScrollMemory;
struct GoalListItem;

class GoalsPage : public QWidget {
    Q_OBJECT
public:
    explicit GoalsPage(ProviderContainer& container, QWidget* parent = nullptr, GoalClock clock = {});
    ~GoalsPage() override;

    // The success message of a code, with the goal's name from the parameters.
    static QString resolveSuccessMessage(const AppLocalizations& texts, const QString& code,
                                         const QMap<QString, QString>& params);
    static QString emptyStateTitle(const AppLocalizations& texts, GoalFilter filter);

    QListView* list() const;
    PagedListModel* model() const { return model_; }
    AppAdaptiveFloatingActionButton* addButton() const { return add_; }
    // Whether the cards stand in two columns now.
    bool twoColumns() const { return twoColumns_; }
    int bottomGap() const { return bottomGap_; }

    QCoro::Task<> showAddGoalDialog();
    QCoro::Task<> showEditGoalDialog(Goal goal);
    QCoro::Task<> showGoalDetail(Goal goal);
    QCoro::Task<> completeGoal(QString goalId, QString name);
    QCoro::Task<> deleteGoal(QString goalId, QString name);
    QCoro::Task<> restoreGoal(QString goalId);
    QCoro::Task<> permanentlyDeleteGoal(QString goalId, QString name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void render();
    void renderFooter(const GoalState& state);
    QWidget* buildItem(const GoalListItem& item);
    QWidget* buildEmptyOrError(const GoalListItem& item);
    QWidget* buildGoalCard(const Goal& goal, QWidget* parent);
    // Builds every row anew (its texts and looks follow the page's language and theme).
    void rebuildAll();
    void placeChips();
    void ensureAddButton();
    void reportMessages(const GoalState& state);
    void placeAddButton();
    bool wantsTwoColumns() const;
    QCoro::Task<> restoreScrollPosition();
    void saveScrollPosition();
    std::optional<QString> scrollUserId() const;

    ProviderContainer& container_;
    std::shared_ptr<GoalController> controller_;
    std::shared_ptr<PageScrollMemory> scrollPositions_;
    GoalClock clock_;
    QStackedLayout* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* chipsBox_ = nullptr;
    GoalFilterChips* chips_ = nullptr;
    AppAdaptiveFloatingActionButton* add_ = nullptr;
    PagedListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
    PagedListRow* footer_ = nullptr;
    bool twoColumns_ = false;
    int bottomGap_ = 0;
    bool restoreScheduled_ = false;
    bool reporting_ = false;
    bool rebuildQueued_ = false;
};

}  // namespace verdane
