#include "practice_calendar_schedule.h"

#include "access_tokens.h"

#include <algorithm>
#include <map>
#include <set>

namespace verdane::test_service::practice {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kOffsetMs = 28'800'000;

std::int64_t businessDayStart(std::int64_t t) { return ((t + kOffsetMs) / kDayMs) * kDayMs - kOffsetMs; }

// 1 = Monday; 1970-01-01 (day 0) was a Thursday.
int businessWeekday(std::int64_t dayStart) { return int(((dayStart + kOffsetMs) / kDayMs + 3) % 7) + 1; }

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

struct TimePoint {
    std::int64_t at;
    std::string entryId;
    Json planId;
};

}  // namespace

std::int64_t calendarNow(ServiceContext& context) {
    const Json clock = context.state.read("practice_clock");
    if (clock.is_object() && clock.contains("now") && clock["now"].is_number()) {
        return clock["now"].get<std::int64_t>();
    }
    return nowMs();
}

Json calendarSlots(const Json& definition, const Json& plans, const Json& entries, std::int64_t definedAt,
                   std::int64_t startAt, std::int64_t endAt, std::int64_t now) {
    const std::int64_t early = definition.value("earlyMinutes", 15) * 60'000LL;
    const std::int64_t lastWindow = definition.value("lastWindowMinutes", 60) * 60'000LL;
    const Json times = definition.value("times", Json::array());
    std::map<std::string, std::string> recordedBy;  // occurrenceId -> entryId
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
    for (std::int64_t day = businessDayStart(definedAt); day < endAt; day += kDayMs) {
        std::vector<TimePoint> points;
        for (const Json& time : times) {
            const Json weekdays = time.value("weekdays", Json::array());
            if (std::find(weekdays.begin(), weekdays.end(), Json(businessWeekday(day))) != weekdays.end()) {
                points.push_back({day + time.value("minute", 0) * 60'000LL, time.value("id", ""),
                                  time.value("planId", Json())});
            }
        }
        std::sort(points.begin(), points.end(), [](const TimePoint& a, const TimePoint& b) { return a.at < b.at; });
        for (size_t i = 0; i < points.size(); ++i) {
            const TimePoint& point = points[i];
            const std::string key = point.entryId + "-" + std::to_string(point.at);
            Json slot{{"slotId", "slot-" + key},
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
            if (plan && plan->value("status", "") == "ACTIVE" && !order.empty()) {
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
                const auto recorded = recordedBy.find("occ-" + key);
                if (recorded != recordedBy.end()) {
                    slot["status"] = "COMPLETED";
                    slot["completedEntryId"] = recorded->second;
                } else if (now >= slot["closesAt"].get<std::int64_t>()) {
                    slot["status"] = "MISSED";
                }
            }
            if (point.at >= startAt && point.at < endAt) {
                slots.push_back(std::move(slot));
            }
        }
    }
    return slots;
}

std::optional<std::string> calendarDefinitionRefusal(const Json& definition, const Json& plans) {
    const auto minutes = [&](const char* key, int low) {
        return definition.contains(key) && definition[key].is_number_integer() && definition[key].get<int>() >= low &&
               definition[key].get<int>() <= 1440;
    };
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
        if (planId.is_string() && !planIds.contains(planId.get<std::string>())) {
            return "时间点的计划不在日历中";
        }
        for (const Json& weekday : time.value("weekdays", Json::array())) {
            if (!taken.insert(weekday.get<std::int64_t>() * 1440 + time.value("minute", 0)).second) {
                return "同一时刻只能安排一个项目";
            }
        }
    }
    return std::nullopt;
}

}  // namespace verdane::test_service::practice
