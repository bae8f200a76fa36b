/*
 * Edits the week of a calendar definition, where one entry may stand for several weekdays at once.
 * Changes to a single day therefore split shared entries, and an id stays with only one of the
 * parts while the others get ids from the given maker. A move takes the day's times, shifts the
 * plans among them and writes the day back through the replacement. Removing a plan works on the
 * whole week instead, breaking entries into single slots and grouping them again. Each function
 * returns a new week and leaves its input unchanged.
 */
#include "features/practice/domain/calendar_week_edit.h"

#include <QUuid>

#include <algorithm>
#include <map>
#include <optional>

namespace verdane {

QString newCalendarEntryId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The entries returned still carry all their weekdays, not just the one asked for. Equal minutes
// keep the week's order, and an entry without a minute sorts as 0.
CalendarWeek calendarDayTimes(const CalendarWeek& week, int weekday) {
    CalendarWeek day;
    for (const CalendarTimeEntry& entry : week) {
        const std::vector<int> weekdays = entry.weekdays();
        if (std::find(weekdays.begin(), weekdays.end(), weekday) != weekdays.end()) {
            day.push_back(entry);
        }
    }
    std::stable_sort(day.begin(), day.end(), [](const CalendarTimeEntry& a, const CalendarTimeEntry& b) {
        return a.minute().value_or(0) < b.minute().value_or(0);
    });
    return day;
}

CalendarWeek replaceCalendarDay(const CalendarWeek& week, int weekday, const CalendarWeek& dayEntries,
                                const CalendarIdMaker& makeId) {
    // Only entries that exist on this day alone may keep their id. With "a" on days 1 and 3,
    // replacing day 1 leaves "a" on day 3, so the day 1 version needs a new id to keep the two
    // apart.
    std::set<QString> ownIds;
    for (const CalendarTimeEntry& entry : week) {
        const std::vector<int> weekdays = entry.weekdays();
        if (weekdays.size() == 1 && weekdays.front() == weekday) {
            ownIds.insert(entry.id().value_or(QString()));
        }
    }
    CalendarWeek next;
    for (const CalendarTimeEntry& entry : week) {
        std::vector<int> weekdays = entry.weekdays();
        const auto found = std::find(weekdays.begin(), weekdays.end(), weekday);
        if (found != weekdays.end()) {
            weekdays.erase(found);
        }
        // Entries that were on this day alone vanish here and return only if the new day contains
        // them; an entry without weekdays is dropped too.
        if (weekdays.empty()) {
            continue;
        }
        next.push_back(entry.withWeekdays(weekdays));
    }
    for (const CalendarTimeEntry& entry : dayEntries) {
        const QString id = entry.id().value_or(QString());
        next.push_back(entry.withId(ownIds.contains(id) ? id : makeId()).withWeekdays({weekday}));
    }
    return next;
}

CalendarWeek moveCalendarAssignment(const CalendarWeek& week, int weekday, int from, int to,
                                    const CalendarIdMaker& makeId) {
    CalendarWeek day = calendarDayTimes(week, weekday);
    std::vector<std::optional<QString>> plans;
    for (const CalendarTimeEntry& entry : day) {
        plans.push_back(entry.planId());
    }
    if (from < 0 || from >= int(plans.size())) {
        return week;
    }
    // Only the plans move, while the times stay put. With A, B, C, moving 0 to 2 first leaves B, C
    // and then inserts at 2, giving B, C, A. The target is clamped after the removal, so a value
    // past the end means last.
    const std::optional<QString> moved = plans[size_t(from)];
    plans.erase(plans.begin() + from);
    plans.insert(plans.begin() + std::clamp(to, 0, int(plans.size())), moved);
    for (size_t i = 0; i < day.size(); ++i) {
        day[i] = day[i].withPlan(plans[i]);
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
        for (const int day : week[i].weekdays()) {
            const int position = (day - 1) * 1440 + week[i].minute().value_or(0);
            // Positions are minutes of the week from Monday 00:00, and 10080 is one full week.
            // With the reference at Tuesday 10:00 (2040), Wednesday 08:00 stays 3360, while Monday
            // 08:00 (480) becomes 10560. A slot exactly at the reference also counts as next
            // week's.
            slots.push_back({i, day, position > reference ? position : position + 10080, week[i].planId()});
        }
    }
    std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
    // The sequence keeps repeats, so a plan with more slots also gets more when they are dealt
    // again.
    std::vector<QString> sequence;
    bool removedHasSlot = false;
    for (const Slot& slot : slots) {
        if (slot.plan && remainingPlanIds.contains(*slot.plan)) {
            sequence.push_back(*slot.plan);
        }
        removedHasSlot = removedHasSlot || slot.plan == removedPlanId;
    }
    // All slots are dealt anew, unassigned ones included. For A, X, B, A with X removed, the
    // sequence A, B, A gives A, B, A, A. With no remaining plan in any slot, all become
    // unassigned; if the removed plan had no slot, the plans stay as they are.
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
            // The push may reallocate the list, so the iterator is taken again.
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
            // The first group, which holds the entry's earliest slot after the reference, keeps
            // the id; further groups are new entries and need their own.
            CalendarTimeEntry copy = first ? week[i] : week[i].withId(makeId());
            next.push_back(copy.withWeekdays(weekdays).withPlan(plan));
            first = false;
        }
    }
    return next;
}

}  // namespace verdane
