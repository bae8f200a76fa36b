#pragma once
// The form that changes a goal's name, description, deadline and seeds; the
// twin of the add goal dialog. The deadline is optional here and can only be
// replaced, not removed; status and milestones are not edited here.
#include "features/goals/presentation/widgets/goal_form_dialog.h"

namespace verdane {

class EditGoalDialog : public GoalFormDialog {
    Q_OBJECT
public:
    EditGoalDialog(ProviderContainer& container, Goal goal, QWidget* context);
    const Goal& goal() const { return goal_; }
    bool hasUnsavedChanges() const override;
    UpdateGoalRequest request() const;

protected:
    std::function<QCoro::Task<bool>()> saveAction(std::shared_ptr<GoalController> controller) override;
    QDate initialPickerDay(QDate today) const override;

private:
    Goal goal_;
};

}  // namespace verdane
