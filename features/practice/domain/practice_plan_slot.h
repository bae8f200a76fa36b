#pragma once
// One time of a plan as the plan editor works on it and the time update sends
// it: {slotId when it has one, scheduledAt, seedId for a plan whose slots carry
// a seed}. It keeps the object it was made from, so that what is sent is what
// was read; construction refuses what is not an object with the format error.
#include "core/json/json.h"

#include <optional>

namespace verdane {

class PracticePlanSlot {
public:
    static PracticePlanSlot fromJson(const Json& value);
    const Json& toJson() const { return json_; }

    // "scheduledAt", a fraction cut off; none when absent or null, TypeError when not a number.
    std::optional<qint64> scheduledAt() const;
    // The same slot at another time.
    PracticePlanSlot movedTo(qint64 scheduledAt) const;

    bool operator==(const PracticePlanSlot&) const = default;

private:
    explicit PracticePlanSlot(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
