#pragma once
// Ties an action to several goals at once: the caller offers the goals that
// may be chosen and the ids chosen so far; Confirm answers the new list
// (earlier ids first, new ones in the order tapped; ids of goals not offered
// stay and are counted), anything else answers nothing.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/goals/domain/entities/goal_entities.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

class QLabel;

namespace verdane {

class GoalSelectorDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    GoalSelectorDialog(QList<Goal> goals, QStringList selectedGoalIds, QWidget* context);
    const QStringList& selectedGoalIds() const { return selected_; }
    void toggle(const QString& goalId);

private:
    struct Parts;
    GoalSelectorDialog(QList<Goal> goals, QStringList selectedGoalIds, QWidget* context, Parts parts);
    static Parts makeParts(QWidget* context, const QList<Goal>& goals);
    void sync();

    QList<Goal> goals_;
    QStringList selected_;
    QLabel* count_ = nullptr;
    QList<QWidget*> cells_;
};

QCoro::Task<std::optional<QStringList>> showGoalSelectorDialog(QWidget* context, QList<Goal> goals,
                                                               QStringList selectedGoalIds);

// "已选择 N 个" / "已選擇 N 個" / "N selected".
QString goalSelectorCountText(const QWidget* context, int count);

}  // namespace verdane
