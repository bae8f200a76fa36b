/*
 * Wraps one slot's JSON object, checking only that it is an object; the time is read from it on
 * demand.
 */
#include "features/practice/domain/practice_plan_slot.h"

#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_json_fields.h"

namespace verdane {

PracticePlanSlot PracticePlanSlot::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return PracticePlanSlot(value);
}

std::optional<qint64> PracticePlanSlot::scheduledAt() const {
    return practice_json::optionalInteger(json_, "scheduledAt");
}

// Works on a copy, so this slot stays as it was and every key besides scheduledAt is carried over.
PracticePlanSlot PracticePlanSlot::movedTo(qint64 scheduledAt) const {
    Json moved = json_;
    moved["scheduledAt"] = scheduledAt;
    return PracticePlanSlot(std::move(moved));
}

}  // namespace verdane
