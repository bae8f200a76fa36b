/*
 * Supplies what the shared goal form needs in order to create a goal: its labels and width, the
 * test for unsaved input, the request made from the fields, and the action that sends it.
 */
#include "features/goals/presentation/widgets/add_goal_dialog.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"

namespace verdane {
namespace {

// The width is chosen once, while the dialog is being constructed, so turning the window later
// does not switch between 560 and 720.
GoalFormKind addGoalFormKind(const QWidget* context) {
    return {QStringLiteral("add-goal"), appInlineText(context, "新增目标", "新增目標", "Add Goal"),
            appInlineText(context, "创建", "建立", "Create"), true,
            AppAdaptiveLayout::isExpandedLandscape(context) ? 720 : 560};
}

}  // namespace

AddGoalDialog::AddGoalDialog(ProviderContainer& container, QWidget* context)
    : GoalFormDialog(container, addGoalFormKind(context), {}, context) {}

// Texts are compared untrimmed, so a single space already counts as a change.
bool AddGoalDialog::hasUnsavedChanges() const {
    return submitting() || !nameField()->text().isEmpty() || !descriptionField()->text().isEmpty() ||
           selectedDeadline().has_value() || !selectedSeedIds().isEmpty() || !selectedCustomSeedIds().isEmpty();
}

CreateGoalRequest AddGoalDialog::request() const {
    CreateGoalRequest request;
    request.name = trimmedName();
    request.description = trimmedDescription();
    request.deadline = selectedDeadline();
    request.seedIds = selectedSeedIds();
    request.customSeedIds = selectedCustomSeedIds();
    return request;
}

// The request is built here, not when the action runs, so edits made in between are not sent.
std::function<QCoro::Task<bool>()> AddGoalDialog::saveAction(std::shared_ptr<GoalController> controller) {
    return [controller, request = request()] { return controller->createGoal(request); };
}

// Without a chosen deadline the picker opens a week ahead: on the 3rd it starts at the 10th.
QDate AddGoalDialog::initialPickerDay(QDate today) const {
    return selectedDeadline() ? selectedDeadline()->date() : today.addDays(7);
}

}  // namespace verdane
