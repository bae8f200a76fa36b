#pragma once
// Edits of the week of a calendar definition: a list of time entries {id,
// minute, weekdays, planId}. None changes its input; each returns a new list
// in which an entry keeps its id while it keeps its identity and new entries
// get ids from the id maker.
#include "features/practice/domain/calendar_time_entry.h"

#include <QString>

#include <functional>
#include <set>
#include <vector>

namespace verdane {

using CalendarWeek = std::vector<CalendarTimeEntry>;
using CalendarIdMaker = std::function<QString()>;

// A fresh UUID version 4, the id maker every caller passes outside tests.
QString newCalendarEntryId();

// The entries whose weekdays hold `weekday`, earliest minute first.
CalendarWeek calendarDayTimes(const CalendarWeek& week, int weekday);

// The week in which `weekday` holds exactly `dayEntries`, appended after all
// other entries, each an entry of that weekday alone. A day entry keeps its id
// only when it belonged to that weekday alone.
CalendarWeek replaceCalendarDay(const CalendarWeek& week, int weekday, const CalendarWeek& dayEntries,
                                const CalendarIdMaker& makeId);

// Moves one plan assignment of the weekday from position `from` to `to`
// (counted after the removal); the clock times stay.
CalendarWeek moveCalendarAssignment(const CalendarWeek& week, int weekday, int from, int to,
                                    const CalendarIdMaker& makeId);

// The week without `removedPlanId`: its slots, and every slot after it, are
// dealt anew to the remaining plans in the order they come up after the
// reference weekday and minute; an entry whose weekdays end up with different
// plans splits into one entry per plan.
CalendarWeek removeCalendarPlanAssignments(const CalendarWeek& week, const QString& removedPlanId,
                                           const std::set<QString>& remainingPlanIds, const CalendarIdMaker& makeId,
                                           int referenceMinute, int referenceWeekday);

}  // namespace verdane
