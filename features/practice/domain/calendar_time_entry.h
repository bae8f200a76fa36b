#pragma once
// One time entry of the week of a calendar definition: {id, minute, weekdays,
// planId}, and whatever else the service keeps in it. It keeps the object it
// was made from, unknown keys included and in their order, so that the
// definition the editor writes back is the one it read with the edits alone;
// a member of another type reads as none. Construction refuses what is not an
// object with the format error.
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

class CalendarTimeEntry {
public:
    static CalendarTimeEntry fromJson(const Json& value);
    // A time the editor's dialog makes: {id, minute, planId (null for none)}; its day adds the weekdays.
    static CalendarTimeEntry created(const QString& id, int minute, const std::optional<QString>& planId);
    const Json& toJson() const { return json_; }

    // "id" when it is a text.
    std::optional<QString> id() const;
    // "minute" when it is a number, a fraction cut off.
    std::optional<int> minute() const;
    // The numbers of the "weekdays" list, fractions cut off; none without a list.
    std::vector<int> weekdays() const;
    // "planId" when it is a text; none marks an unassigned time.
    std::optional<QString> planId() const;

    // The same entry with one member set; the member keeps its place, a new one goes last.
    CalendarTimeEntry withId(const QString& id) const;
    CalendarTimeEntry withWeekdays(const std::vector<int>& weekdays) const;
    // A plan id, or null for none.
    CalendarTimeEntry withPlan(const std::optional<QString>& planId) const;

    bool operator==(const CalendarTimeEntry&) const = default;

private:
    explicit CalendarTimeEntry(Json json) : json_(std::move(json)) {}
    Json json_;
};

// The objects of a definition's "times" list; the format error for any other element.
std::vector<CalendarTimeEntry> calendarTimeEntries(const std::vector<Json>& objects);

}  // namespace verdane
