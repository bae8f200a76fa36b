#pragma once
// The form that creates a goal: name, optional description, a deadline day,
// at least one predefined seed and any custom seeds. It closes itself when
// the goal controller reports the goal created.
#include "features/goals/presentation/widgets/goal_form_dialog.h"

namespace verdane {

class AddGoalDialog : public GoalFormDialog {
    Q_OBJECT
public:
    AddGoalDialog(ProviderContainer& container, QWidget* context);
    bool hasUnsavedChanges() const override;
    // The request the form would send now.
    CreateGoalRequest request() const;

protected:
    std::function<QCoro::Task<bool>()> saveAction(std::shared_ptr<GoalController> controller) override;
    QDate initialPickerDay(QDate today) const override;
};

}  // namespace verdane
