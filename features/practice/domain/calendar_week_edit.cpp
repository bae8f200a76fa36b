#include "features/practice/domain/calendar_week_edit.h"

#include <QUuid>

#include <algorithm>
#include <map>
#include <optional>

namespace verdane {
namespace {

std::vector<int> calendarWeekdaysOf(const Json& entry) {
    std::vector<int> weekdays;
    const auto found = entry.find("weekdays");
    if (found != entry.end() && found->is_array()) {
        for (const Json& day : *found) {
            if (day.is_number()) {
                weekdays.push_back(day.get<int>());
            }
        }
    }
    return weekdays;
}

int calendarMinuteOf(const Json& entry) {
    const auto found = entry.find("minute");
    return found != entry.end() && found->is_number() ? found->get<int>() : 0;
}

std::optional<QString> calendarPlanOf(const Json& entry) {
    const auto found = entry.find("planId");
    if (found == entry.end() || !found->is_string()) {
        return std::nullopt;
    }
    return json::toQt(found->get<std::string>());
}

QString calendarIdOf(const Json& entry) {
    const auto found = entry.find("id");
    return found != entry.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

Json calendarPlanValue(const std::optional<QString>& planId) { return planId ? Json(json::toStd(*planId)) : Json(); }

}  // namespace

QString newCalendarEntryId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

CalendarWeek calendarDayTimes(const CalendarWeek& week, int weekday) {
    CalendarWeek day;
    for (const Json& entry : week) {
        const std::vector<int> weekdays = calendarWeekdaysOf(entry);
        if (std::find(weekdays.begin(), weekdays.end(), weekday) != weekdays.end()) {
            day.push_back(entry);
        }
    }
    std::stable_sort(day.begin(), day.end(),
                     [](const Json& a, const Json& b) { return calendarMinuteOf(a) < calendarMinuteOf(b); });
    return day;
}

CalendarWeek replaceCalendarDay(const CalendarWeek& week, int weekday, const CalendarWeek& dayEntries,
                                const CalendarIdMaker& makeId) {
    std::set<QString> ownIds;
    for (const Json& entry : week) {
        const std::vector<int> weekdays = calendarWeekdaysOf(entry);
        if (weekdays.size() == 1 && weekdays.front() == weekday) {
            ownIds.insert(calendarIdOf(entry));
        }
    }
    CalendarWeek next;
    for (const Json& entry : week) {
        std::vector<int> weekdays = calendarWeekdaysOf(entry);
        const auto found = std::find(weekdays.begin(), weekdays.end(), weekday);
        if (found != weekdays.end()) {
            weekdays.erase(found);
        }
        if (weekdays.empty()) {
            continue;
        }
        Json copy = entry;
        copy["weekdays"] = weekdays;
        next.push_back(std::move(copy));
    }
    for (const Json& entry : dayEntries) {
        Json copy = entry;
        const QString id = calendarIdOf(entry);
        copy["id"] = json::toStd(ownIds.contains(id) ? id : makeId());
        copy["weekdays"] = Json::array({weekday});
        next.push_back(std::move(copy));
    }
    return next;
}

CalendarWeek moveCalendarAssignment(const CalendarWeek& week, int weekday, int from, int to,
                                    const CalendarIdMaker& makeId) {
    CalendarWeek day = calendarDayTimes(week, weekday);
    std::vector<std::optional<QString>> plans;
    for (const Json& entry : day) {
        plans.push_back(calendarPlanOf(entry));
    }
    if (from < 0 || from >= int(plans.size())) {
        return week;
    }
    const std::optional<QString> moved = plans[size_t(from)];
    plans.erase(plans.begin() + from);
    plans.insert(plans.begin() + std::clamp(to, 0, int(plans.size())), moved);
    for (size_t i = 0; i < day.size(); ++i) {
        day[i]["planId"] = calendarPlanValue(plans[i]);
    }
    return replaceCalendarDay(week, weekday, day, makeId);
}

CalendarWeek removeCalendarPlanAssignments(const CalendarWeek& week, const QString& removedPlanId,
                                           const std::set<QString>& remainingPlanIds, const CalendarIdMaker& makeId,
                                           int referenceMinute, int referenceWeekday) {
    struct Slot {
        size_t entry;
        int weekday;
        int order;
        std::optional<QString> plan;
    };
    const int reference = (referenceWeekday - 1) * 1440 + referenceMinute;
    std::vector<Slot> slots;
    for (size_t i = 0; i < week.size(); ++i) {
        for (const int day : calendarWeekdaysOf(week[i])) {
            const int position = (day - 1) * 1440 + calendarMinuteOf(week[i]);
            slots.push_back({i, day, position > reference ? position : position + 10080, calendarPlanOf(week[i])});
        }
    }
    std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
    std::vector<QString> sequence;
    bool removedHasSlot = false;
    for (const Slot& slot : slots) {
        if (slot.plan && remainingPlanIds.contains(*slot.plan)) {
            sequence.push_back(*slot.plan);
        }
        removedHasSlot = removedHasSlot || slot.plan == removedPlanId;
    }
    if (removedHasSlot) {
        for (size_t i = 0; i < slots.size(); ++i) {
            slots[i].plan = sequence.empty() ? std::nullopt : std::optional<QString>(sequence[i % sequence.size()]);
        }
    }
    // Per entry, its groups of weekdays by plan, in the order the sorted slots meet them.
    std::map<size_t, std::vector<std::pair<std::optional<QString>, std::vector<int>>>> groups;
    for (const Slot& slot : slots) {
        auto& entryGroups = groups[slot.entry];
        auto group = std::find_if(entryGroups.begin(), entryGroups.end(),
                                  [&](const auto& each) { return each.first == slot.plan; });
        if (group == entryGroups.end()) {
            entryGroups.push_back({slot.plan, {}});
            group = entryGroups.end() - 1;
        }
        group->second.push_back(slot.weekday);
    }
    CalendarWeek next;
    for (size_t i = 0; i < week.size(); ++i) {
        const auto found = groups.find(i);
        if (found == groups.end()) {
            continue;
        }
        bool first = true;
        for (auto& [plan, weekdays] : found->second) {
            std::sort(weekdays.begin(), weekdays.end());
            Json copy = week[i];
            if (!first) {
                copy["id"] = json::toStd(makeId());
            }
            copy["weekdays"] = weekdays;
            copy["planId"] = calendarPlanValue(plan);
            next.push_back(std::move(copy));
            first = false;
        }
    }
    return next;
}

}  // namespace verdane
