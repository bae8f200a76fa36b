#pragma once
// Lists the milestones of one goal and adds one dated today or deletes one.
// Every change is saved at once as an update of the goal's milestone list
// through the goal controller; a failed save changes nothing here.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/presentation/widgets/goal_deadline_progress.h"

#include <QCoroTask>

#include <memory>

class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace verdane {

class GoalController;
class ProviderContainer;

class MilestoneManagementDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    MilestoneManagementDialog(ProviderContainer& container, Goal goal, QWidget* context, GoalClock clock = {});

    // Newest first, as listed.
    const QList<MilestoneItem>& milestones() const { return milestones_; }
    // The goal's milestones as saved so far, in the order they were added.
    const QList<MilestoneItem>& savedMilestones() const { return saved_; }
    QPlainTextEdit* contentField() const { return content_; }
    QToolButton* addButton() const { return add_; }
    bool saving() const { return saving_; }

    QCoro::Task<> addNewMilestone();
    QCoro::Task<> deleteMilestone(int index);

    // "yyyy-MM-dd" of the local calendar day.
    static QString milestoneDate(const QDateTime& now);
    // Newest first; pairs whose dates do not both parse compare equal.
    static QList<MilestoneItem> sortedNewestFirst(QList<MilestoneItem> milestones);

private:
    struct Parts;
    static Parts makeParts(QWidget* context, const Goal& goal);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts);
    MilestoneManagementDialog(ProviderContainer& container, Goal goal, QWidget* context, GoalClock clock, Parts parts);
    void rebuildList();
    void syncSaving();

    std::shared_ptr<GoalController> controller_;
    Goal goal_;
    GoalClock clock_;
    QList<MilestoneItem> milestones_;
    QList<MilestoneItem> saved_;
    QVBoxLayout* list_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QToolButton* add_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* body_ = nullptr;
    bool saving_ = false;
};

}  // namespace verdane
