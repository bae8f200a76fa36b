#pragma once
// The rules of the weekly schedule editor over its working copy of the
// calendar definition: the start-up copy, the written definition, switching
// plans on and off, miss policies and rescheduling groups, new times and
// alternating plans, and the fingerprint of a plan creation.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"
#include "features/practice/domain/calendar_week_edit.h"
#include "features/practice/domain/practice_calendar.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace verdane {

struct CalendarWorkingCopy {
    std::vector<Json> plans;
    CalendarWeek times;
    QString earlyMinutes;
    QString lastWindowMinutes;

    bool operator==(const CalendarWorkingCopy&) const = default;
};

// {planId, repeat true, missPolicy "KEEP", groupId null}.
Json calendarPlanEntry(const QString& planId);

// The calendar's definition, or one plan entry per active plan and, with
// plans, six daily times from 08:00 every three hours for the first plan;
// windows "15" and "60" unless the definition has its own.
CalendarWorkingCopy initialCalendarWorkingCopy(const PracticeCalendar& calendar, const CalendarIdMaker& makeId);

// {earlyMinutes, lastWindowMinutes, plans, times}; a window field that is no
// whole number is written as null.
Json calendarDefinition(const CalendarWorkingCopy& copy);

// The early minutes typed, or 15 when they are no whole number.
int calendarEarlyMinutesOr15(const QString& text);

// Switching a plan on appends its entry (the first plan to take part takes
// every time); switching it off removes it, deals its times to the remaining
// plans from the first time after now + early minutes (business time), and
// turns a group left with one member into "PLAN".
CalendarWorkingCopy toggleCalendarPlan(CalendarWorkingCopy copy, const QString& planId, bool on, qint64 now,
                                       const CalendarIdMaker& makeId);

// Sets the entry's policy; "GROUP" keeps its group or takes "group1", the others clear it.
std::vector<Json> changeCalendarMissPolicy(std::vector<Json> plans, const QString& planId, const QString& policy);

// One choice of the group field: the group and the names of its other members.
struct CalendarGroupChoice {
    QString groupId;
    QStringList otherMembers;
    bool operator==(const CalendarGroupChoice&) const = default;
};
// The existing groups, the plan's own group and one new group ("group" and
// the smallest free number), each with its other members' names.
std::vector<CalendarGroupChoice> calendarReschedulingGroups(const std::vector<Json>& plans, const QString& planId,
                                                            const std::optional<QString>& currentGroup,
                                                            const std::map<QString, QString>& names);

// The minute a new time of the day starts at: the first free one from 08:00, at most 23:59.
int nextFreeCalendarMinute(const CalendarWeek& dayTimes);

// The day's times in order, their plans dealt from `cycle` over and over.
CalendarWeek alternateCalendarDay(const CalendarWeek& dayTimes, const QStringList& cycle);

// The JSON text of [versionId or null, name, ids]: one plan creation.
QString calendarPlanFingerprint(const std::optional<QString>& versionId, const QString& name, const QStringList& ids);

// The text for a result of validateCalendarDefinition, or none for none.
std::optional<QString> calendarValidationText(const AppLocalizations& texts, const std::optional<QString>& result);

// "HH:mm" of a minute of the day.
QString calendarClock(int minute);

}  // namespace verdane
