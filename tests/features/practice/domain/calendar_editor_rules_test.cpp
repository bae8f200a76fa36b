/*
 * Follows a calendar from its stored or default form through the editor's working copy and back to
 * a definition. The tests switch plans on and off, change policies and groups, copy and reorder
 * days, and then look at which plan each time ends up with. Several results go through the
 * definition validation as well, so an edit is also judged by whether it could be saved. New ids
 * come from a counter, which makes the expected ids depend on the order of the edits.
 */
#include "features/practice/domain/calendar_editor_rules.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace calendar_editor_rules_test {
namespace {

// Without a plan id the entry carries an explicit null, the unassigned state that plansOf shows as
// "-".
CalendarTimeEntry time(const char* id, int minute, Json weekdays, Json planId = nullptr) {
    return CalendarTimeEntry::fromJson(
        Json{{"id", id}, {"minute", minute}, {"weekdays", std::move(weekdays)}, {"planId", std::move(planId)}});
}

// A plan as the calendar lists it, with type and status; the definition's own plan entries come
// from calendarPlanEntry instead.
Json planJson(const char* id, const char* status = "ACTIVE") {
    return Json{{"planId", id}, {"type", "CUSTOM"}, {"status", status}, {"version", 1}, {"name", id}};
}

Json groupEntry(const char* id, const char* policy, Json group) {
    // Starting from calendarPlanEntry keeps its other keys, so the result can be compared as a
    // whole with what the rules produce.
    Json entry = calendarPlanEntry(QString::fromLatin1(id));
    entry["missPolicy"] = policy;
    entry["groupId"] = std::move(group);
    return entry;
}

CalendarIdMaker counting() {
    // The count sits behind a shared pointer, so copies of one maker go on with the same numbers,
    // while each call of counting() starts again at n1.
    return [n = std::make_shared<int>(0)] { return QStringLiteral("n%1").arg(++*n); };
}

std::vector<std::string> plansOf(const CalendarWeek& week) {
    std::vector<std::string> plans;
    for (const CalendarTimeEntry& time : week) {
        const Json& each = time.toJson();
        plans.push_back(each["planId"].is_string() ? each["planId"].get<std::string>() : "-");
    }
    return plans;
}

// 2026-01-05 is a Monday; 00:00 UTC+8 is 16:00 UTC the day before.
constexpr qint64 kMondayMidnight = 1'767'542'400'000;

TEST(CalendarEditorRulesTest, StartsFromTheDefinitionOrFromTheActivePlans) {
    // "old" is canceled and must not reach the working copy; only "a" and "b" are expected there.
    const PracticeCalendar bare(Json{{"plans", {planJson("a"), planJson("old", "CANCELED"), planJson("b")}}});
    const CalendarWorkingCopy fresh = initialCalendarWorkingCopy(bare, counting());
    EXPECT_EQ(fresh.plans, (std::vector<Json>{calendarPlanEntry("a"), calendarPlanEntry("b")}));
    ASSERT_EQ(fresh.times.size(), 6u);
    // Six times three hours apart, from 480 (08:00) to 480 + 5 * 180 = 1380 (23:00), each on all
    // seven weekdays. All of them go to the first active plan; "b" gets none.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(fresh.times[i], time(("n" + std::to_string(i + 1)).c_str(), 480 + int(i) * 180,
                                       {1, 2, 3, 4, 5, 6, 7}, "a"));
    }
    EXPECT_EQ(fresh.earlyMinutes, QStringLiteral("15"));
    EXPECT_EQ(fresh.lastWindowMinutes, QStringLiteral("60"));

    const CalendarWorkingCopy empty = initialCalendarWorkingCopy(PracticeCalendar(Json::object()), counting());
    EXPECT_TRUE(empty.plans.empty());
    EXPECT_TRUE(empty.times.empty());
    // The window is checked before the times, so "empty" also shows that the default window fields
    // of a calendar without plans are valid.
    EXPECT_EQ(validateCalendarDefinition(calendarDefinition(empty)), QStringLiteral("empty"));

    const Json definition{{"earlyMinutes", 5},
                          {"lastWindowMinutes", 90},
                          {"plans", {calendarPlanEntry("b")}},
                          {"times", {time("t", 10, {2}, "b").toJson()}}};
    // A stored definition wins over the defaults: its values come back unchanged and the id maker
    // has nothing to add.
    const CalendarWorkingCopy stored =
        initialCalendarWorkingCopy(PracticeCalendar(Json{{"definition", definition}}), counting());
    EXPECT_EQ(calendarDefinition(stored), definition);
    EXPECT_EQ(calendarDefinition(stored).begin().key(), "earlyMinutes");
}

TEST(CalendarEditorRulesTest, ClearedWindowFieldsAreWrittenAsNull) {
    CalendarWorkingCopy copy;
    // A null text and a text that is no number both become JSON null, which the validation reports
    // as "window" instead of quietly using a default. Code that needs a number regardless goes
    // through calendarEarlyMinutesOr15.
    copy.earlyMinutes = QString();
    copy.lastWindowMinutes = QStringLiteral("abc");
    const Json definition = calendarDefinition(copy);
    EXPECT_TRUE(definition["earlyMinutes"].is_null());
    EXPECT_TRUE(definition["lastWindowMinutes"].is_null());
    EXPECT_EQ(calendarEarlyMinutesOr15(QStringLiteral("x")), 15);
}

TEST(CalendarEditorRulesTest, SwitchingPlansOnAndOff) {
    CalendarWorkingCopy copy;
    copy.earlyMinutes = QStringLiteral("15");
    copy.times = {time("1", 60, {1}), time("2", 120, {1})};
    // The first plan takes over the times nobody has. The second one finds none free and gets
    // nothing: it neither takes from "a" nor adds times.
    copy = toggleCalendarPlan(copy, "a", true, kMondayMidnight, counting());
    EXPECT_EQ(plansOf(copy.times), (std::vector<std::string>{"a", "a"}));
    copy = toggleCalendarPlan(copy, "b", true, kMondayMidnight, counting());
    EXPECT_EQ(plansOf(copy.times), (std::vector<std::string>{"a", "a"}));

    CalendarWorkingCopy dealt;
    dealt.earlyMinutes = QStringLiteral("15");
    dealt.plans = {calendarPlanEntry("A"), calendarPlanEntry("B"), calendarPlanEntry("C")};
    // The plans take turns in the order of the times, so that after "B" is removed a new turn can
    // be told apart from a mere filling of gaps.
    const char* cycle[] = {"A", "B", "C", "A", "B", "C"};
    for (int i = 0; i < 6; ++i) {
        dealt.times.push_back(time(std::to_string(i).c_str(), 60 * (i + 1), {1}, cycle[i]));
    }
    // The times are dealt anew, not only those of "B": the third one moves from C to A and the
    // fourth from A to C, which restores a strict alternation.
    const CalendarWorkingCopy withoutB = toggleCalendarPlan(dealt, "B", false, kMondayMidnight, counting());
    EXPECT_EQ(plansOf(withoutB.times), (std::vector<std::string>{"A", "C", "A", "C", "A", "C"}));
    EXPECT_EQ(withoutB.plans.size(), 2u);

    CalendarWorkingCopy grouped;
    grouped.plans = {groupEntry("a", "GROUP", "group1"), groupEntry("b", "GROUP", "group1")};
    grouped.times = {time("1", 60, {1}, "a"), time("2", 120, {1}, "b")};
    // Taking "a" out would leave "b" in a group of one, which the validation refuses, so "b" falls
    // back to PLAN with a null group.
    const CalendarWorkingCopy alone = toggleCalendarPlan(grouped, "a", false, kMondayMidnight, counting());
    EXPECT_EQ(alone.plans, (std::vector<Json>{groupEntry("b", "PLAN", nullptr)}));

    CalendarWorkingCopy only;
    only.earlyMinutes = QStringLiteral("15");
    only.lastWindowMinutes = QStringLiteral("60");
    only.plans = {calendarPlanEntry("a")};
    only.times = {time("1", 60, {1}, "a")};
    // Switching off the last plan keeps its time and only clears the assignment; a definition of
    // unassigned times without plans is valid.
    const CalendarWorkingCopy none = toggleCalendarPlan(only, "a", false, kMondayMidnight, counting());
    EXPECT_EQ(plansOf(none.times), (std::vector<std::string>{"-"}));
    EXPECT_EQ(validateCalendarDefinition(calendarDefinition(none)), std::nullopt);
}

TEST(CalendarEditorRulesTest, PoliciesAndGroupChoices) {
    std::vector<Json> plans{groupEntry("a", "GROUP", "group1"), calendarPlanEntry("b"), calendarPlanEntry("c")};
    // A plan that changes to GROUP joins the group that already exists instead of opening a new
    // one.
    plans = changeCalendarMissPolicy(plans, "b", "GROUP");
    EXPECT_EQ(plans[1], groupEntry("b", "GROUP", "group1"));
    const std::map<QString, QString> names{{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}};
    // Each choice names the other members, so Beta is not listed for its own group; "group2" is
    // offered as a new, empty one.
    EXPECT_EQ(calendarReschedulingGroups(plans, "b", QStringLiteral("group1"), names),
              (std::vector<CalendarGroupChoice>{{"group1", {"Alpha"}}, {"group2", {}}}));
    // Leaving the group clears only the group id of "a". Unlike switching a plan off, this leaves
    // "b" as the sole member, and its group stays among the choices.
    plans = changeCalendarMissPolicy(plans, "a", "PLAN");
    EXPECT_EQ(plans[0], groupEntry("a", "PLAN", nullptr));
    EXPECT_EQ(calendarReschedulingGroups(plans, "b", QStringLiteral("group1"), names),
              (std::vector<CalendarGroupChoice>{{"group1", {}}, {"group2", {}}}));
    // Every plan has a time and the window is valid, so the group of one is all that is left to
    // refuse.
    EXPECT_EQ(validateCalendarDefinition(Json{{"earlyMinutes", 1},
                                              {"lastWindowMinutes", 1},
                                              {"plans", plans},
                                              {"times",
                                               {time("1", 1, {1}, "a").toJson(), time("2", 2, {1}, "b").toJson(),
                                                time("3", 3, {1}, "c").toJson()}}}),
              QStringLiteral("group"));
}

TEST(CalendarEditorRulesTest, NewTimesAlternationAndFingerprints) {
    EXPECT_EQ(nextFreeCalendarMinute({}), 480);
    EXPECT_EQ(nextFreeCalendarMinute({time("1", 480, {1}), time("2", 481, {1})}), 482);
    CalendarWeek full;
    // Takes all 960 minutes from 08:00 to 23:59. The search does not turn back to the free minutes
    // before 480 but returns 1439, although that one is taken too.
    for (int minute = 480; minute < 1440; ++minute) {
        full.push_back(time("x", minute, {1}));
    }
    EXPECT_EQ(nextFreeCalendarMinute(full), 1439);

    CalendarWeek day;
    for (int i = 0; i < 5; ++i) {
        day.push_back(time(std::to_string(i).c_str(), i, {1}, "z"));
    }
    // The earlier plan "z" does not matter: time i gets plan i modulo 2, starting with the first
    // of the list.
    EXPECT_EQ(plansOf(alternateCalendarDay(day, {"A", "B"})), (std::vector<std::string>{"A", "B", "A", "B", "A"}));

    EXPECT_EQ(calendarPlanFingerprint(std::nullopt, "Ten", {"1", "2"}), QStringLiteral("[null,\"Ten\",[\"1\",\"2\"]]"));
    // The order of the ids is part of the fingerprint, so the same times in another order count as
    // a change.
    EXPECT_NE(calendarPlanFingerprint(QStringLiteral("v"), "Ten", {"1", "2"}),
              calendarPlanFingerprint(QStringLiteral("v"), "Ten", {"2", "1"}));
    EXPECT_EQ(calendarClock(0), QStringLiteral("00:00"));
    EXPECT_EQ(calendarClock(480), QStringLiteral("08:00"));
    EXPECT_EQ(calendarClock(1439), QStringLiteral("23:59"));
}

// A stored definition whose entries carry keys of their own, in their own
// order, goes back with every key where it stood after the week's edits.
TEST(CalendarEditorRulesTest, AnEditedDefinitionIsWrittenBackWithWhatItWasReadWith) {
    const Json definition = Json::parse(R"({"earlyMinutes":15,"lastWindowMinutes":60,"plans":[)"
                                        R"({"planId":"A","repeat":true,"missPolicy":"KEEP","groupId":null,"x":1},)"
                                        R"({"planId":"X","repeat":true,"missPolicy":"KEEP","groupId":null},)"
                                        R"({"planId":"B","repeat":false,"missPolicy":"KEEP","groupId":null}],"times":[)"
                                        R"({"planId":"A","minute":60,"x-note":{"b":1,"a":2},"id":"1","weekdays":[2,1]},)"
                                        R"({"id":"2","minute":120,"weekdays":[1],"planId":"X","x-flag":true},)"
                                        R"({"id":"3","weekdays":[1,3],"minute":180.0,"planId":"B"}]})");
    // One maker serves all the edits below, so the new ids run on from n1 to n5 without clashing.
    const CalendarIdMaker ids = counting();
    CalendarWorkingCopy copy = initialCalendarWorkingCopy(PracticeCalendar(Json{{"definition", definition}}), ids);
    EXPECT_EQ(json::dump(calendarDefinition(copy)).toStdString(), json::dump(definition).toStdString());

    // Copies Monday's three times to Thursday. The originals keep their ids and the copies become
    // n1, n2 and n3.
    copy.times = replaceCalendarDay(copy.times, 4, calendarDayTimes(copy.times, 1), ids);
    // Entries "1" and "3" also stand on other weekdays, so Monday's share is split off as n4 and
    // n5 and the originals keep the rest. Entry "2" is on Monday alone and keeps its id.
    copy.times = moveCalendarAssignment(copy.times, 1, 0, 2, ids);
    // After the split only entry "1" is left on Tuesday; as the first of its day it gets "B".
    copy.times = replaceCalendarDay(copy.times, 2, alternateCalendarDay(calendarDayTimes(copy.times, 2), {"B", "A"}), ids);
    copy = toggleCalendarPlan(copy, "X", false, kMondayMidnight, ids);
    copy = toggleCalendarPlan(copy, "C", true, kMondayMidnight, ids);
    // A rewritten day moves behind the untouched entries: "3" now leads, Thursday's copies follow,
    // then Monday and last Tuesday. "C" joins the plans without a time, and 180.0 keeps its
    // fraction in the copies.
    EXPECT_EQ(json::dump(calendarDefinition(copy)).toStdString(),
              R"({"earlyMinutes":15,"lastWindowMinutes":60,"plans":[)"
              R"({"planId":"A","repeat":true,"missPolicy":"KEEP","groupId":null,"x":1},)"
              R"({"planId":"B","repeat":false,"missPolicy":"KEEP","groupId":null},)"
              R"({"planId":"C","repeat":true,"missPolicy":"KEEP","groupId":null}],"times":[)"
              R"({"id":"3","weekdays":[3],"minute":180.0,"planId":"A"},)"
              R"({"planId":"B","minute":60,"x-note":{"b":1,"a":2},"id":"n1","weekdays":[4]},)"
              R"({"id":"n2","minute":120,"weekdays":[4],"planId":"B","x-flag":true},)"
              R"({"id":"n3","weekdays":[4],"minute":180.0,"planId":"A"},)"
              R"({"planId":"B","minute":60,"x-note":{"b":1,"a":2},"id":"n4","weekdays":[1]},)"
              R"({"id":"2","minute":120,"weekdays":[1],"planId":"A","x-flag":true},)"
              R"({"id":"n5","weekdays":[1],"minute":180.0,"planId":"B"},)"
              R"({"planId":"B","minute":60,"x-note":{"b":1,"a":2},"id":"1","weekdays":[2]}]})");
}

}  // namespace
}  // namespace calendar_editor_rules_test
}  // namespace verdane
