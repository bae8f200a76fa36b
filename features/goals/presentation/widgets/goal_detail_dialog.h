#pragma once
// The read-only view of one goal: status, name and description, seeds, the
// timeline from creation to deadline and the milestone records. It redraws
// from the goal controller's state, so a change saved while it is open (a new
// milestone) shows at once; the status badge keeps the goal it was opened
// with. An open goal leads on to the milestone dialog.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/presentation/widgets/goal_deadline_progress.h"

#include <QCoroTask>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace verdane {

class CustomSeedController;
class GoalController;
class GoalTimeline;
class ProviderContainer;

class GoalDetailDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    GoalDetailDialog(ProviderContainer& container, Goal goal, QWidget* context, GoalClock clock = {});

    static QCoro::Task<> show(QWidget* context, ProviderContainer& container, Goal goal);

    // The goal in the controller's state with this id, else the one opened.
    Goal currentGoal() const;
    GoalTimeline* timeline() const;
    QPushButton* milestoneButton() const { return milestone_; }

private:
    struct Parts;
    static Parts makeParts(QWidget* context, const Goal& goal);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts);
    GoalDetailDialog(ProviderContainer& container, Goal goal, QWidget* context, GoalClock clock, Parts parts);
    void rebuild();
    QCoro::Task<> showAddMilestoneDialog();

    ProviderContainer& container_;
    std::shared_ptr<GoalController> goals_;
    std::shared_ptr<CustomSeedController> customSeeds_;
    Goal goal_;
    GoalClock clock_;
    QVBoxLayout* body_ = nullptr;
    QPushButton* milestone_ = nullptr;
};

}  // namespace verdane
