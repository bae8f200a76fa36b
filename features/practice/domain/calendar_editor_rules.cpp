/*
 * Holds the rules of the calendar editor as functions without shared state; the current time and
 * the id maker come from the caller. A saved calendar becomes a working copy of plan entries, time
 * slots and two window texts. The editing functions return changed copies, and calendarDefinition
 * turns the result back into JSON. The two window lengths stay text while they are edited, so
 * half-typed input survives until then.
 */
#include "features/practice/domain/calendar_editor_rules.h"

#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"

#include <algorithm>

namespace verdane {
namespace {

// Accepts surrounding spaces but nothing else around the number: " 15 " gives 15, while "15.5", an
// empty text and a number too large for int give none.
std::optional<int> calendarWholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A missing key, a null and a value that is not a string all read as empty text, so callers need
// no separate check for an absent group.
QString calendarEntryText(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

// A stored value that is not an integer is shown as its JSON text, so 1.5 appears as "1.5" for the
// user to correct instead of being replaced by the fallback.
QString calendarWindowText(const Json& definition, const char* key, const char* fallback) {
    const Json* value = practice_json::present(definition, key);
    if (!value) {
        return QString::fromLatin1(fallback);
    }
    return value->is_number_integer() ? QString::number(value->get<qint64>()) : json::toQt(value->dump());
}

// Unreadable text becomes JSON null, which leaves the mistake visible in the definition instead of
// hiding it behind a default.
Json calendarWindowValue(const QString& text) {
    const std::optional<int> value = calendarWholeNumber(text);
    return value ? Json(*value) : Json();
}

}  // namespace

Json calendarPlanEntry(const QString& planId) {
    return Json{{"planId", json::toStd(planId)}, {"repeat", true}, {"missPolicy", "KEEP"}, {"groupId", nullptr}};
}

CalendarWorkingCopy initialCalendarWorkingCopy(const PracticeCalendar& calendar, const CalendarIdMaker& makeId) {
    const Json definition = calendar.definition().value_or(Json::object());
    CalendarWorkingCopy copy;
    if (practice_json::present(definition, "plans")) {
        copy.plans = practice_json::objectsUnder(definition, "plans");
    } else {
        // Without a stored plan list, each active plan gets a default entry.
        for (const PracticePlan& plan : calendar.activePlans()) {
            copy.plans.push_back(calendarPlanEntry(plan.id()));
        }
    }
    if (practice_json::present(definition, "times")) {
        copy.times = calendarTimeEntries(practice_json::objectsUnder(definition, "times"));
    } else if (!copy.plans.empty()) {
        // Proposes six slots three hours apart, from 480 (08:00) to 1380 (23:00), on all seven
        // weekdays. They all go to the first plan, which is why this branch needs at least one.
        for (const int minute : {480, 660, 840, 1020, 1200, 1380}) {
            copy.times.push_back(CalendarTimeEntry::fromJson(Json{{"id", json::toStd(makeId())},
                                                                  {"minute", minute},
                                                                  {"weekdays", {1, 2, 3, 4, 5, 6, 7}},
                                                                  {"planId", copy.plans.front()["planId"]}}));
        }
    }
    copy.earlyMinutes = calendarWindowText(definition, "earlyMinutes", "15");
    copy.lastWindowMinutes = calendarWindowText(definition, "lastWindowMinutes", "60");
    return copy;
}

Json calendarDefinition(const CalendarWorkingCopy& copy) {
    Json times = Json::array();
    for (const CalendarTimeEntry& time : copy.times) {
        times.push_back(time.toJson());
    }
    return Json{{"earlyMinutes", calendarWindowValue(copy.earlyMinutes)},
                {"lastWindowMinutes", calendarWindowValue(copy.lastWindowMinutes)},
                {"plans", copy.plans},
                {"times", std::move(times)}};
}

// For calculations that need a number even while the field is empty or half typed;
// calendarDefinition does not use this fallback.
int calendarEarlyMinutesOr15(const QString& text) { return calendarWholeNumber(text).value_or(15); }

// Switches a plan on or off and keeps slots and groups consistent with the plans that remain. It
// works on its own copy, so the caller's stays unchanged until it takes the result.
CalendarWorkingCopy toggleCalendarPlan(CalendarWorkingCopy copy, const QString& planId, bool on, qint64 now,
                                       const CalendarIdMaker& makeId) {
    if (on) {
        copy.plans.push_back(calendarPlanEntry(planId));
        // A size of 1 after adding means there was no plan before, so the new one takes over all
        // existing slots.
        if (copy.plans.size() == 1) {
            for (CalendarTimeEntry& time : copy.times) {
                time = time.withPlan(planId);
            }
        }
        return copy;
    }
    std::erase_if(copy.plans, [&](const Json& plan) { return calendarEntryText(plan, "planId") == planId; });
    // The reference is the end of the early window, not the present moment. At 10:00 business time
    // with "15" entered it is 10:15, passed on below as minute 615. The weekday follows Qt's
    // numbering, Monday 1 to Sunday 7, and is taken from the shifted time, so it may already be
    // the next day.
    const qint64 reference = now + qint64(calendarEarlyMinutesOr15(copy.earlyMinutes)) * 60'000;
    const QDateTime business = PracticeScheduleRules::businessDate(reference);
    std::set<QString> remaining;
    for (const Json& plan : copy.plans) {
        remaining.insert(calendarEntryText(plan, "planId"));
    }
    copy.times = removeCalendarPlanAssignments(copy.times, planId, remaining, makeId,
                                               business.time().hour() * 60 + business.time().minute(),
                                               business.date().dayOfWeek());
    // Counted in a pass of its own after the removal, because the loop below needs complete totals
    // before it changes an entry.
    std::map<QString, int> members;
    for (const Json& plan : copy.plans) {
        if (calendarEntryText(plan, "missPolicy") == QLatin1String("GROUP")) {
            ++members[calendarEntryText(plan, "groupId")];
        }
    }
    for (Json& plan : copy.plans) {
        if (calendarEntryText(plan, "missPolicy") == QLatin1String("GROUP") &&
            members[calendarEntryText(plan, "groupId")] == 1) {
            // A group needs at least two plans. If A and B share group1 and A is switched off, B
            // is left alone and falls back to its own rescheduling.
            plan["missPolicy"] = "PLAN";
            plan["groupId"] = nullptr;
        }
    }
    return copy;
}

// Changes the first entry with this planId; an unknown id returns the list as it came.
std::vector<Json> changeCalendarMissPolicy(std::vector<Json> plans, const QString& planId, const QString& policy) {
    for (Json& plan : plans) {
        if (calendarEntryText(plan, "planId") != planId) {
            continue;
        }
        plan["missPolicy"] = json::toStd(policy);
        if (policy == QLatin1String("GROUP")) {
            // A group chosen earlier is kept; only a plan without one starts in group1.
            if (calendarEntryText(plan, "groupId").isEmpty()) {
                plan["groupId"] = "group1";
            }
        } else {
            // The group is cleared with every other policy, so a later change back to GROUP starts
            // in group1 again.
            plan["groupId"] = nullptr;
        }
        break;
    }
    return plans;
}

// Lists the groups a plan can choose: those in use in order of first appearance, then the current
// group if no entry uses it, and last one new group.
std::vector<CalendarGroupChoice> calendarReschedulingGroups(const std::vector<Json>& plans, const QString& planId,
                                                            const std::optional<QString>& currentGroup,
                                                            const std::map<QString, QString>& names) {
    QStringList ids;
    for (const Json& plan : plans) {
        const QString group = calendarEntryText(plan, "groupId");
        if (calendarEntryText(plan, "missPolicy") == QLatin1String("GROUP") && !ids.contains(group)) {
            ids.push_back(group);
        }
    }
    if (currentGroup && !ids.contains(*currentGroup)) {
        ids.push_back(*currentGroup);
    }
    // Takes the lowest free number, so with group1 and group3 listed it adds group2. The list is
    // finite, so a free number is always found.
    for (int number = 1;; ++number) {
        const QString fresh = QStringLiteral("group%1").arg(number);
        if (!ids.contains(fresh)) {
            ids.push_back(fresh);
            break;
        }
    }
    std::vector<CalendarGroupChoice> choices;
    for (const QString& id : ids) {
        CalendarGroupChoice choice{id, {}};
        for (const Json& plan : plans) {
            const QString member = calendarEntryText(plan, "planId");
            if (member != planId && calendarEntryText(plan, "missPolicy") == QLatin1String("GROUP") &&
                calendarEntryText(plan, "groupId") == id) {
                const auto name = names.find(member);
                // A member without a known name still adds an empty text, which keeps the number
                // of members right.
                choice.otherMembers.push_back(name != names.end() ? name->second : QString());
            }
        }
        choices.push_back(std::move(choice));
    }
    return choices;
}

// Searches upwards from 480 (08:00): with 480 and 481 taken it returns 482. It never looks at
// earlier minutes and stops at 1439 (23:59) at the latest. A slot without a minute counts as 0 and
// so blocks nothing.
int nextFreeCalendarMinute(const CalendarWeek& dayTimes) {
    std::set<int> used;
    for (const CalendarTimeEntry& time : dayTimes) {
        used.insert(time.minute().value_or(0));
    }
    int minute = 480;
    while (minute < 1439 && used.contains(minute)) {
        ++minute;
    }
    return minute;
}

// Deals the plans out in turn over the slots in their given order: three slots and the cycle A, B
// become A, B, A. An empty cycle clears the plan of every slot, and testing for it first also
// avoids a division by zero.
CalendarWeek alternateCalendarDay(const CalendarWeek& dayTimes, const QStringList& cycle) {
    CalendarWeek next;
    for (size_t i = 0; i < dayTimes.size(); ++i) {
        next.push_back(dayTimes[i].withPlan(cycle.isEmpty() ? std::nullopt
                                                            : std::optional(cycle[int(i % size_t(cycle.size()))])));
    }
    return next;
}

// Builds a comparable text from version, name and ids. As a JSON array it keeps the parts apart
// whatever characters they contain, and a missing version (null) differs from an empty one. The
// order of the ids counts, so moving a plan changes the result.
QString calendarPlanFingerprint(const std::optional<QString>& versionId, const QString& name, const QStringList& ids) {
    Json order = Json::array();
    for (const QString& id : ids) {
        order.push_back(json::toStd(id));
    }
    return json::dump(Json::array({versionId ? Json(json::toStd(*versionId)) : Json(), json::toStd(name), order}));
}

// No result means there is nothing to report. A result not named below gets the last, general
// text.
std::optional<QString> calendarValidationText(const AppLocalizations& texts, const std::optional<QString>& result) {
    if (!result) {
        return std::nullopt;
    }
    if (*result == QLatin1String("window")) {
        return texts.pick(QStringLiteral("提前量为0～1440分钟，最后时段长度为1～1440分钟。"),
                          QStringLiteral("提前量為0～1440分鐘，最後時段長度為1～1440分鐘。"),
                          QStringLiteral("Early window: 0–1440 minutes. Final window: 1–1440 minutes."));
    }
    if (*result == QLatin1String("duplicate")) {
        return texts.pick(QStringLiteral("有时间槽重复：同一星期的同一时刻只能安排一个项目。"),
                          QStringLiteral("有時間槽重複：同一星期的同一時刻只能安排一個項目。"),
                          QStringLiteral("Duplicate slot: assign only one item to each weekday and time."));
    }
    if (*result == QLatin1String("group")) {
        return texts.pick(QStringLiteral("每个整体顺延组至少需要两个计划。"),
                          QStringLiteral("每個整體順延組至少需要兩個計劃。"),
                          QStringLiteral("Each shared rescheduling group needs at least two plans."));
    }
    if (*result == QLatin1String("unassigned")) {
        return texts.pick(QStringLiteral("每个启用计划都需要时间槽；可用「交替分配」快速安排。"),
                          QStringLiteral("每個啟用計劃都需要時間槽；可用「交替分配」快速安排。"),
                          QStringLiteral("Each enabled plan needs a time slot. Use Alternate to arrange them quickly."));
    }
    return texts.pick(QStringLiteral("请选择计划、星期和时间，至少保留一个时间槽。"),
                      QStringLiteral("請選擇計劃、星期和時間，至少保留一個時間槽。"),
                      QStringLiteral("Choose plans, weekdays and times. Keep at least one slot."));
}

// Expects a minute of the day: 605 becomes "10:05".
QString calendarClock(int minute) {
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace verdane
