/*
 * Starts the shared goal form from an existing goal and turns the edited fields into an update
 * request. The goal given at construction is kept unchanged as the baseline for the
 * unsaved-changes check, and its id ties the request to the goal being edited. Saving first takes
 * a snapshot of the form, then passes it to the goal controller.
 */
#include "features/goals/presentation/widgets/edit_goal_dialog.h"

#include "core/localization/app_inline_text.h"
#include "core/platform/local_time.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"

#include <QSet>

namespace verdane {
namespace {

GoalFormKind editGoalFormKind(const QWidget* context) {
    return {QStringLiteral("edit-goal"), appInlineText(context, "编辑目标", "編輯目標", "Edit Goal"),
            AppLocalizations::of(context).text(u"common_save"), false, 560};
}

GoalFormStart editGoalFormStart(const Goal& goal) {
    return {goal.name, goal.description.value_or(QString()), goal.deadline, goal.seedIds, goal.customSeedIds};
}

// Compares as sets, so order and repeats don't count: picking b, a when a, b is stored is no
// change.
template <typename T>
bool editGoalSameItems(const QList<T>& selected, const QList<T>& stored) {
    const QSet<T> storedSet(stored.begin(), stored.end());
    const QSet<T> selectedSet(selected.begin(), selected.end());
    return selectedSet == storedSet;
}

// Two missing deadlines match, one missing differs. Otherwise only the local calendar day counts,
// so 09:00 and 21:00 on one local day are equal.
bool editGoalSameDay(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (!a || !b) {
        return a.has_value() == b.has_value();
    }
    return localTime::toLocal(*a).date() == localTime::toLocal(*b).date();
}

}  // namespace

EditGoalDialog::EditGoalDialog(ProviderContainer& container, Goal goal, QWidget* context)
    : GoalFormDialog(container, editGoalFormKind(context), editGoalFormStart(goal), context), goal_(std::move(goal)) {}

bool EditGoalDialog::hasUnsavedChanges() const {
    return submitting() || nameField()->text() != goal_.name ||
           descriptionField()->text() != goal_.description.value_or(QString()) ||
           !editGoalSameDay(selectedDeadline(), goal_.deadline) ||
           !editGoalSameItems(selectedSeedIds(), goal_.seedIds) ||
           !editGoalSameItems(QList<QString>(selectedCustomSeedIds()), QList<QString>(goal_.customSeedIds));
}

UpdateGoalRequest EditGoalDialog::request() const {
    UpdateGoalRequest request;
    request.id = goal_.id;
    request.name = trimmedName();
    // A description trimmed to nothing is cleared; a deadline stays as chosen.
    request.description = trimmedDescription();
    request.deadline = selectedDeadline();
    request.seedIds = selectedSeedIds();
    request.customSeedIds = selectedCustomSeedIds();
    return request;
}

std::function<QCoro::Task<bool>()> EditGoalDialog::saveAction(std::shared_ptr<GoalController> controller) {
    // The request is built now and captured by value, so edits made after this call don't reach
    // the update.
    return [controller, request = request()] { return controller->updateGoal(request); };
}

QDate EditGoalDialog::initialPickerDay(QDate today) const {
    return selectedDeadline() ? localTime::toLocal(*selectedDeadline()).date() : today;
}

}  // namespace verdane
