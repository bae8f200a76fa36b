/*
 * Turns a calendar definition, a list of weekly times that may name a plan, into dated slots with
 * an item, a window and a status. calendarSlots computes them day by day, handing out each plan's
 * items in turn and matching recorded entries by occurrence id. calendarSchedule feeds it from the
 * stored state and the clock, or filters a stored schedule when there is no definition, and
 * calendarOccurrence leads from an allocation id back to its slot. Generated slots are computed
 * anew on each call, so the same stored data has to give the same ids and items.
 */
#include "practice_calendar_schedule.h"

#include "access_tokens.h"

#include <algorithm>
#include <map>
#include <set>

namespace verdane::test_service::practice {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// 8 hours, which puts the start of a business day at 16:00 UTC of the day before.
constexpr std::int64_t kOffsetMs = 28'800'000;

// Shifts into business time, cuts to whole days and shifts back: 60,000,000 + 28,800,000 holds one
// whole day, so the start is 57,600,000. Division truncates toward zero, so this is meant for
// times from -28,800,000 on.
std::int64_t businessDayStart(std::int64_t t) { return ((t + kOffsetMs) / kDayMs) * kDayMs - kOffsetMs; }

// 1 = Monday; 1970-01-01 (day 0) was a Thursday.
int businessWeekday(std::int64_t dayStart) { return int(((dayStart + kOffsetMs) / kDayMs + 3) % 7) + 1; }

// The pointer leads into `plans`, so it is valid only while that array lives unchanged; null means
// no such plan.
const Json* planNamed(const Json& plans, const std::string& planId) {
    if (!plans.is_array()) {
        return nullptr;
    }
    for (const Json& plan : plans) {
        if (plan.value("planId", "") == planId) {
            return &plan;
        }
    }
    return nullptr;
}

// What a user who never arranged a calendar has: no calendar plans, no times,
// nothing switched on; old-style plans that still run are named.
Json emptyCalendar(const Json& mine) {
    Json legacyActive = Json::array();
    if (mine.contains("plans") && mine["plans"].is_object()) {
        for (const auto& [planId, plan] : mine["plans"].items()) {
            if (plan.is_object() && plan.value("status", "") == "ACTIVE") {
                legacyActive.push_back(planId);
            }
        }
    }
    // There is no `definedAt` here: its absence is how saveCalendar recognises the first save.
    return Json{{"available", true},
                {"enabled", false},
                {"version", 0},
                {"definition", nullptr},
                {"schedule", Json::array()},
                {"plans", Json::array()},
                {"legacyActivePlanIds", std::move(legacyActive)}};
}

Json userEntries(ServiceContext& context, const std::string& userId) {
    Json document = context.state.read("practice");
    return userMap(document, userId, "entries");
}

// The time of a slot that this service made from a definition, read back from its allocation id.
std::optional<std::int64_t> allocationTime(const std::string& allocationId) {
    // Undoes "alloc-" + plan id + "-" + time. The last dash is the one that counts because a plan
    // id may contain dashes itself: "alloc-a-b-86400000" gives 86400000.
    const std::size_t dash = allocationId.rfind('-');
    if (allocationId.rfind("alloc-", 0) != 0 || dash == std::string::npos || dash + 1 >= allocationId.size()) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        const std::int64_t at = std::stoll(allocationId.substr(dash + 1), &used);
        // stoll stops at the first character that is no digit, so the whole tail must have been
        // read; "12x" is refused.
        return used == allocationId.size() - dash - 1 ? std::optional<std::int64_t>(at) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct TimePoint {
    std::int64_t at;
    Json planId;
};

}  // namespace

// Tells three cases apart: no `calendar` key gives the empty calendar, a value that isn't an
// object gives nullopt, and otherwise the caller gets a copy.
std::optional<Json> userCalendar(ServiceContext& context, const std::string& userId) {
    Json document = context.state.read("practice");
    const Json& mine = userPractice(document, userId);
    if (!mine.contains("calendar")) {
        return emptyCalendar(mine);
    }
    if (!mine["calendar"].is_object()) {
        return std::nullopt;
    }
    return mine["calendar"];
}

// A number in the "practice_clock" document replaces the real time, so slot states can be tried at
// a chosen moment.
std::int64_t calendarNow(ServiceContext& context) {
    const Json clock = context.state.read("practice_clock");
    if (clock.is_object() && clock.contains("now") && clock["now"].is_number()) {
        return clock["now"].get<std::int64_t>();
    }
    return nowMs();
}

// Works from its arguments alone and reads no state. `definedAt` fixes where the dealing of items
// starts, `startAt` and `endAt` choose which slots are returned, and `now` decides which were
// missed.
Json calendarSlots(const Json& definition, const Json& plans, const Json& entries, std::int64_t definedAt,
                   std::int64_t startAt, std::int64_t endAt, std::int64_t now) {
    const std::int64_t early = definition.value("earlyMinutes", 15) * 60'000LL;
    const std::int64_t lastWindow = definition.value("lastWindowMinutes", 60) * 60'000LL;
    const Json times = definition.value("times", Json::array());
    std::map<std::string, std::string> recordedBy;  // occurrenceId -> entryId
    // Entries that aren't ACTIVE don't count, so their slot is OPEN or MISSED again.
    if (entries.is_object()) {
        for (const auto& [id, entry] : entries.items()) {
            if (entry.value("status", "") == "ACTIVE" && entry.contains("occurrenceId") &&
                entry["occurrenceId"].is_string()) {
                recordedBy[entry["occurrenceId"].get<std::string>()] = id;
            }
        }
    }
    std::map<std::string, std::int64_t> dealt;  // planId -> slots dealt so far
    Json slots = Json::array();
    // Starts at the first day even if `startAt` is much later, because a slot's item depends on
    // how many slots its plan had before. The loop runs up to `endAt`, so the caller must pass a
    // bounded one.
    for (std::int64_t day = businessDayStart(definedAt); day < endAt; day += kDayMs) {
        std::vector<TimePoint> points;
        for (const Json& time : times) {
            const Json weekdays = time.value("weekdays", Json::array());
            if (std::find(weekdays.begin(), weekdays.end(), Json(businessWeekday(day))) != weekdays.end()) {
                points.push_back({day + time.value("minute", 0) * 60'000LL, time.value("planId", Json())});
            }
        }
        // A slot closes when the next one of the day starts, so the points must be in time order;
        // the definition may list them in any order.
        std::sort(points.begin(), points.end(), [](const TimePoint& a, const TimePoint& b) { return a.at < b.at; });
        for (size_t i = 0; i < points.size(); ++i) {
            const TimePoint& point = points[i];
            // A slot is its time (no two time entries share one) and its occurrence the plan's item
            // at that time, so an edit that gives the time entries new ids keeps what was recorded.
            const std::string at = std::to_string(point.at);
            const std::string key = (point.planId.is_string() ? point.planId.get<std::string>() : "") + "-" + at;
            // With times at minutes 480 and 720, earlyMinutes 15 and lastWindowMinutes 60, the
            // first slot opens at 465 and closes at 720, the second opens at 705 and closes at
            // 780.
            Json slot{{"slotId", "slot-" + at},
                      {"planId", point.planId},
                      {"occurrenceId", nullptr},
                      {"allocationId", nullptr},
                      {"status", "OPEN"},
                      {"scheduledAt", point.at},
                      {"opensAt", point.at - early},
                      {"closesAt", i + 1 < points.size() ? points[i + 1].at : point.at + lastWindow},
                      {"completedEntryId", nullptr}};
            const Json* plan = point.planId.is_string() ? planNamed(plans, point.planId.get<std::string>()) : nullptr;
            const Json order = plan ? plan->value("itemOrder", Json::array()) : Json::array();
            // Without an active plan that has items, the slot keeps its null ids, uses up no item
            // and stays OPEN even after its closing time.
            if (plan && plan->value("status", "") == "ACTIVE" && !order.empty()) {
                // Items go round in turn: with three items, the fourth slot has index 3, and 3 % 3
                // = 0 gives the first again. The count is kept per plan, so plans don't shift each
                // other.
                const std::int64_t index = dealt[point.planId.get<std::string>()]++;
                const std::string item = order[size_t(index % std::int64_t(order.size()))].get<std::string>();
                slot["occurrenceId"] = "occ-" + key;
                slot["allocationId"] = "alloc-" + key;
                if (plan->value("type", "") == "STANDARD") {
                    slot["seedId"] = std::stoi(item);
                } else {
                    slot["itemVersionId"] = item;
                    const Json names = plan->value("itemNames", Json::object());
                    slot["itemName"] = names.value(item, item);
                }
                // The recorded entry is looked at before the clock, so a completed slot isn't
                // turned to MISSED when its window ends.
                const auto recorded = recordedBy.find("occ-" + key);
                if (recorded != recordedBy.end()) {
                    slot["status"] = "COMPLETED";
                    slot["completedEntryId"] = recorded->second;
                } else if (now >= slot["closesAt"].get<std::int64_t>()) {
                    slot["status"] = "MISSED";
                }
            }
            // Filtered after the dealing; leaving out earlier slots sooner would give the later
            // ones other items. `startAt` is included, `endAt` is not.
            if (point.at >= startAt && point.at < endAt) {
                slots.push_back(std::move(slot));
            }
        }
    }
    return slots;
}

Json calendarSchedule(ServiceContext& context, const std::string& userId, const Json& calendar, std::int64_t startAt,
                      std::int64_t endAt) {
    if (!calendar.contains("definition") || !calendar["definition"].is_object()) {
        Json inRange = Json::array();
        for (const Json& slot : calendar.value("schedule", Json::array())) {
            const std::int64_t at = slot.value("scheduledAt", std::int64_t(0));
            if (at >= startAt && at < endAt) {
                inRange.push_back(slot);
            }
        }
        return inRange;
    }
    const std::int64_t now = calendarNow(context);
    return calendarSlots(calendar["definition"], calendar.value("plans", Json::array()),
                                   userEntries(context, userId), calendar.value("definedAt", now), startAt, endAt,
                                   now);
}

std::optional<Json> calendarOccurrence(ServiceContext& context, const std::string& userId,
                                       const std::string& allocationId) {
    const std::optional<Json> calendar = userCalendar(context, userId);
    if (!calendar) {
        return std::nullopt;
    }
    const bool defined = calendar->contains("definition") && (*calendar)["definition"].is_object();
    const std::optional<std::int64_t> at = allocationTime(allocationId);
    // Generated ids carry their time, so one that can't be read belongs to no slot. Stored
    // schedules may use ids of another form and are searched whole.
    if (defined && !at) {
        return std::nullopt;
    }
    // The range from `at` to `at` + 1 holds just the slot's own millisecond; its item is still
    // right because calendarSlots deals from the first day.
    const Json slots = defined ? calendarSchedule(context, userId, *calendar, *at, *at + 1)
                               : calendarSchedule(context, userId, *calendar, INT64_MIN, INT64_MAX);
    for (const Json& slot : slots) {
        // The time alone isn't enough: the slot there may now belong to another plan or have no
        // allocation at all.
        if (slot.value("allocationId", Json()) != Json(allocationId)) {
            continue;
        }
        Json occurrence = slot;
        occurrence["calendarAllocationId"] = allocationId;
        const std::string status = slot.value("status", "");
        // A completed entry id counts as COMPLETED whatever the status says. OPEN and MISSED both
        // become PENDING.
        occurrence["status"] = !slot.value("completedEntryId", Json()).is_null() || status == "COMPLETED" ? "COMPLETED"
                               : status == "SHIFTED" || status == "CANCELED"                            ? status
                                                                                                        : "PENDING";
        return occurrence;
    }
    return std::nullopt;
}

std::optional<std::string> calendarDefinitionRefusal(const Json& definition, const Json& plans) {
    const auto minutes = [&](const char* key, int low) {
        return definition.contains(key) && definition[key].is_number_integer() && definition[key].get<int>() >= low &&
               definition[key].get<int>() <= 1440;
    };
    // Both must be whole numbers up to 1440. The lead may be 0, but the last window needs at least
    // 1, or the slot would close as it starts.
    if (!minutes("earlyMinutes", 0) || !minutes("lastWindowMinutes", 1)) {
        return "提前量或最后时段长度不正确";
    }
    if (!definition.contains("times") || !definition["times"].is_array() || definition["times"].empty()) {
        return "至少需要一个时间点";
    }
    std::set<std::string> planIds;
    for (const Json& entry : definition.value("plans", Json::array())) {
        const std::string planId = entry.value("planId", "");
        const Json* plan = planNamed(plans, planId);
        if (!plan || plan->value("status", "") != "ACTIVE") {
            return "计划不在日历中";
        }
        planIds.insert(planId);
    }
    std::set<std::int64_t> taken;
    for (const Json& time : definition["times"]) {
        const Json planId = time.value("planId", Json());
        // A time without a plan passes; one with a plan must find it in the definition's own
        // `plans`, which were checked above.
        if (planId.is_string() && !planIds.contains(planId.get<std::string>())) {
            return "时间点的计划不在日历中";
        }
        for (const Json& weekday : time.value("weekdays", Json::array())) {
            // Counts minutes across the week: Monday 08:00 is 1 * 1440 + 480 = 1920, and a second
            // time there fails to insert. Slot ids are made from the time alone, so two slots at
            // one moment would share an id.
            if (!taken.insert(weekday.get<std::int64_t>() * 1440 + time.value("minute", 0)).second) {
                return "同一时刻只能安排一个项目";
            }
        }
    }
    return std::nullopt;
}

}  // namespace verdane::test_service::practice
