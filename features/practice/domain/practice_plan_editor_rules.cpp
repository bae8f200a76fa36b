/*
 * Turns a plan into the time slots an editor works on and judges the edited values before a save.
 * Slots are rebuilt as small JSON objects, whether they come from the plan's own slots or from its
 * bare list of times. The save check compares them with the plan again and passes the times to
 * PracticeScheduleRules only when they differ. Nothing here keeps state or changes the plan; a
 * save is refused by returning a text.
 */
#include "features/practice/domain/practice_plan_editor_rules.h"

#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"

namespace verdane {

bool practicePlanEditorHasSeeds(PracticeType type, const PracticePlan& plan) {
    return type == PracticeType::standard && !plan.isSeedCycle();
}

PracticePlanSlot practicePlanEditorNewSlot(PracticeType type, const PracticePlan& plan, qint64 scheduledAt) {
    Json slot{{"scheduledAt", scheduledAt}};
    if (practicePlanEditorHasSeeds(type, plan)) {
        const std::optional<qint64> seed = plan.seedId();
        // The key is written even when the plan has no seed, as an explicit null.
        slot["seedId"] = seed ? Json(*seed) : Json();
    }
    return PracticePlanSlot::fromJson(slot);
}

std::vector<PracticePlanSlot> practicePlanEditorSlots(PracticeType type, const PracticePlan& plan) {
    std::vector<Json> source = plan.slots();
    // Stored slots win; the bare times serve only a plan without slots, and those working slots
    // get no slotId.
    if (source.empty()) {
        for (const qint64 at : plan.scheduledAt()) {
            source.push_back(Json{{"scheduledAt", at}});
        }
    }
    const bool seeds = practicePlanEditorHasSeeds(type, plan);
    std::vector<PracticePlanSlot> slots;
    for (const Json& slot : source) {
        Json working = Json::object();
        if (const auto id = practice_json::optionalText(slot, "slotId")) {
            working["slotId"] = id->toStdString();
        }
        // A missing time becomes 0, so every working slot has a number here.
        working["scheduledAt"] = practice_json::optionalInteger(slot, "scheduledAt").value_or(0);
        if (seeds) {
            const std::optional<qint64> seed = practice_json::optionalInteger(slot, "seedId");
            // A slot's own seed goes before the plan's; with neither, seedId is null.
            const std::optional<qint64> chosen = seed ? seed : plan.seedId();
            working["seedId"] = chosen ? Json(*chosen) : Json();
        }
        slots.push_back(PracticePlanSlot::fromJson(working));
    }
    return slots;
}

bool practicePlanSlotsUnchanged(const PracticePlan& plan, const std::vector<PracticePlanSlot>& slots) {
    if (!plan.slots().empty()) {
        std::vector<Json> objects;
        for (const PracticePlanSlot& slot : slots) {
            objects.push_back(slot.toJson());
        }
        return plan.matchesSlots(objects);
    }
    // Without slots the plan's times are its scheduledAt list, as the editor shows them.
    const std::vector<qint64> scheduled = plan.scheduledAt();
    if (scheduled.size() != slots.size()) {
        return false;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        // A slotId counts as a change here, because slots built from bare times have none. Order
        // matters too: the same times in another order are a change.
        if (practice_json::present(slots[i].toJson(), "slotId") || slots[i].scheduledAt() != scheduled[i]) {
            return false;
        }
    }
    return true;
}

QString practicePlanFormatTime(qint64 t, const std::optional<QString>& scheduleMode) {
    // Time 0 is minute 480 of the business day, so it reads "08:00", or "1970-01-01 08:00" for a
    // plan of mode "ONCE".
    const int minute = PracticeScheduleRules::minuteOfDay(t);
    const QString clock = QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10,
                                                                                              QLatin1Char('0'));
    if (scheduleMode == QLatin1String("ONCE")) {
        return PracticeScheduleRules::dateKey(t) + QLatin1Char(' ') + clock;
    }
    return clock;
}

qint64 practicePlanChangedTime(qint64 old, int hour, int minute) {
    constexpr qint64 offset = PracticeScheduleRules::offsetMs;
    constexpr qint64 day = PracticeScheduleRules::dayMs;
    // Cuts to the start of the business day, adds the picked time and shifts back to UTC; seconds
    // of the old time are dropped. With old = 0 and 09:30: 0 + 32,400,000 + 1,800,000 - 28,800,000
    // = 5,400,000, which is 01:30 UTC.
    return ((old + offset) / day) * day + qint64(hour) * 3'600'000 + qint64(minute) * 60'000 - offset;
}

std::optional<QString> practicePlanEditorSave(const PracticePlan& plan, const PracticePlanEditorInputs& inputs) {
    std::optional<QString> message;
    // Unchanged times are not validated, so a plan whose stored times break the spacing rule can
    // still have its other fields saved.
    if (!practicePlanSlotsUnchanged(plan, inputs.slots)) {
        std::vector<qint64> times;
        for (const PracticePlanSlot& slot : inputs.slots) {
            times.push_back(slot.scheduledAt().value_or(0));
        }
        message = PracticeScheduleRules::validateTimes(
            times, practice_json::optionalText(plan.json(), "scheduleMode").value_or(QStringLiteral("DAILY")));
    }
    // A time failure takes precedence over an empty name when both apply.
    if (inputs.name.trimmed().isEmpty() || message) {
        return message.value_or(QStringLiteral("请填写计划名称"));
    }
    if (inputs.type == PracticeType::custom && !inputs.configurationVersionId) {
        return QStringLiteral("请先选择条目配置");
    }
    if (inputs.orderingMode == QLatin1String("FIXED_STEP")) {
        bool ok = false;
        // Text that is not a whole number, or overflows 64 bits, clears ok and is refused like
        // zero.
        const qint64 step = inputs.fixedStep.toLongLong(&ok);
        if (!ok || step <= 0) {
            return QStringLiteral("步长必须为正整数");
        }
    }
    return std::nullopt;
}

}  // namespace verdane
