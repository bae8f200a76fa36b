#pragma once
// The rules of the plan editor: the working time slots copied from a plan,
// a time point's text, a changed time on the same business day, and the
// checks of a save in their order.
#include "core/json/json.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_plan_slot.h"
#include "features/practice/domain/practice_type.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// One working slot per plan slot (or, without slots, per scheduled time):
// slotId when there is one, scheduledAt, and the seed for a standard plan that
// is not a seed-cycle plan.
std::vector<PracticePlanSlot> practicePlanEditorSlots(PracticeType type, const PracticePlan& plan);
// Whether the editor's slots carry a seed.
bool practicePlanEditorHasSeeds(PracticeType type, const PracticePlan& plan);
// A slot the editor adds at `scheduledAt`, with the plan's seed when its slots carry one.
PracticePlanSlot practicePlanEditorNewSlot(PracticeType type, const PracticePlan& plan, qint64 scheduledAt);

// Whether `slots` keep the plan's times: the plan's slots unchanged, or, for a
// plan whose times come only from `scheduledAt`, the same times in order.
bool practicePlanSlotsUnchanged(const PracticePlan& plan, const std::vector<PracticePlanSlot>& slots);

// "HH:mm" of the business clock, after the business date for a plan of mode "ONCE".
QString practicePlanFormatTime(qint64 t, const std::optional<QString>& scheduleMode);
// The same business day as `old` at the picked business time.
qint64 practicePlanChangedTime(qint64 old, int hour, int minute);

// The first reason a save stops, as a text source of the message tables, or
// none when the change may be sent.
struct PracticePlanEditorInputs {
    PracticeType type = PracticeType::standard;
    QString name;
    QString fixedStep;
    std::optional<QString> configurationVersionId;
    QString orderingMode;
    std::vector<PracticePlanSlot> slots;
};
std::optional<QString> practicePlanEditorSave(const PracticePlan& plan, const PracticePlanEditorInputs& inputs);

}  // namespace verdane
