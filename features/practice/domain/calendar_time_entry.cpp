/*
 * Reads and edits one time entry directly on its JSON object, without unpacking it into fields.
 * The getters look a member up on each call and check its type, while the with-methods return a
 * changed copy and leave the entry itself as it was. An entry from the editor and one read from a
 * definition therefore go through the same path.
 */
#include "features/practice/domain/calendar_time_entry.h"

#include "core/error/data_format_exception.h"

namespace verdane {
namespace {

// The pointer leads into the given object, so it may be used only while that object lives
// unchanged.
const Json* timeMember(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found == entry.end() ? nullptr : &*found;
}

}  // namespace

CalendarTimeEntry CalendarTimeEntry::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return CalendarTimeEntry(value);
}

CalendarTimeEntry CalendarTimeEntry::created(const QString& id, int minute, const std::optional<QString>& planId) {
    // An unassigned time gets an explicit null plan. The weekdays are still missing here, so the
    // entry belongs to no day until withWeekdays is called.
    return CalendarTimeEntry(
        Json{{"id", json::toStd(id)}, {"minute", minute}, {"planId", planId ? Json(json::toStd(*planId)) : Json()}});
}

std::optional<QString> CalendarTimeEntry::id() const {
    const Json* id = timeMember(json_, "id");
    return id != nullptr && id->is_string() ? std::optional(json::toQt(id->get<std::string>())) : std::nullopt;
}

std::optional<int> CalendarTimeEntry::minute() const {
    const Json* minute = timeMember(json_, "minute");
    return minute != nullptr && minute->is_number() ? std::optional(minute->get<int>()) : std::nullopt;
}

std::vector<int> CalendarTimeEntry::weekdays() const {
    std::vector<int> weekdays;
    const Json* list = timeMember(json_, "weekdays");
    if (list != nullptr && list->is_array()) {
        for (const Json& day : *list) {
            // Elements that are not numbers are skipped one by one and do not spoil the rest of
            // the list.
            if (day.is_number()) {
                weekdays.push_back(day.get<int>());
            }
        }
    }
    return weekdays;
}

std::optional<QString> CalendarTimeEntry::planId() const {
    const Json* plan = timeMember(json_, "planId");
    return plan != nullptr && plan->is_string() ? std::optional(json::toQt(plan->get<std::string>())) : std::nullopt;
}

CalendarTimeEntry CalendarTimeEntry::withId(const QString& id) const {
    Json next = json_;
    next["id"] = json::toStd(id);
    return CalendarTimeEntry(std::move(next));
}

CalendarTimeEntry CalendarTimeEntry::withWeekdays(const std::vector<int>& weekdays) const {
    Json next = json_;
    next["weekdays"] = weekdays;
    return CalendarTimeEntry(std::move(next));
}

CalendarTimeEntry CalendarTimeEntry::withPlan(const std::optional<QString>& planId) const {
    Json next = json_;
    // Clearing the plan writes null instead of removing the key, so the member stays in the
    // object; planId() reads both as none.
    next["planId"] = planId ? Json(json::toStd(*planId)) : Json();
    return CalendarTimeEntry(std::move(next));
}

std::vector<CalendarTimeEntry> calendarTimeEntries(const std::vector<Json>& objects) {
    std::vector<CalendarTimeEntry> entries;
    entries.reserve(objects.size());
    for (const Json& object : objects) {
        // One element that is not an object throws, so the caller gets the whole list or nothing.
        entries.push_back(CalendarTimeEntry::fromJson(object));
    }
    return entries;
}

}  // namespace verdane
