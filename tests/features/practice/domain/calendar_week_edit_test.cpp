/*
 * Exercises the edits on a week of calendar entries: reading one weekday's times, replacing a day,
 * moving a plan between the times of a day, and dealing a removed plan's slots out again. Entries
 * are built from JSON, passed through an edit that returns a new week, and compared whole or by
 * one key. An entry may cover several weekdays, so an edit that touches one of them may have to
 * split it. The id maker passed to the edits names the split-off entries, and its counter shows
 * how many were needed.
 */
#include "features/practice/domain/calendar_week_edit.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace calendar_week_edit_test {
namespace {

// The entry is unassigned unless a plan id is given, since planId defaults to null.
CalendarTimeEntry entry(const char* id, int minute, Json weekdays, Json planId = nullptr) {
    return CalendarTimeEntry::fromJson(
        Json{{"id", id}, {"minute", minute}, {"weekdays", std::move(weekdays)}, {"planId", std::move(planId)}});
}

// Ids "n1", "n2", … and how many were asked for.
struct CountingIds {
    int made = 0;
    // The returned maker holds a pointer to this object, so the object must outlive its use.
    // Counting up before formatting makes the first id n1.
    CalendarIdMaker maker() {
        return [this] { return QStringLiteral("n%1").arg(++made); };
    }
};

std::vector<std::string> field(const CalendarWeek& week, const char* key) {
    std::vector<std::string> values;
    for (const CalendarTimeEntry& time : week) {
        const Json& each = time.toJson();
        // Texts come back bare and other values as JSON text, so minute 420 reads as "420". The
        // key must be present, because a const lookup cannot add it.
        values.push_back(each[key].is_string() ? each[key].get<std::string>() : each[key].dump());
    }
    return values;
}

TEST(CalendarWeekEditTest, DayTimesAreTheWeekdaysEntriesInMinuteOrder) {
    // The later time is listed first, so a result in list order would fail. The entry for weekdays
    // 1 and 2 has to show up on both.
    const CalendarWeek week{entry("late", 900, {1, 2}), entry("early", 300, {1}), entry("other", 100, {3})};
    EXPECT_EQ(field(calendarDayTimes(week, 1), "id"), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(field(calendarDayTimes(week, 2), "id"), (std::vector<std::string>{"late"}));
    EXPECT_TRUE(calendarDayTimes(week, 7).empty());
}

TEST(CalendarWeekEditTest, ReplacingADaySplitsSharedEntriesAndKeepsOwnIds) {
    const CalendarWeek week{entry("shared", 480, {1, 2, 3}), entry("own", 600, {2}), entry("other", 700, {4})};
    const CalendarWeek before = week;
    CountingIds ids;
    const CalendarWeek day{entry("own", 660, {2}, "a"), entry("shared", 480, {1, 2, 3}, "b")};
    const CalendarWeek next = replaceCalendarDay(week, 2, day, ids.maker());
    EXPECT_EQ(week, before);
    // "shared" keeps its id for weekdays 1 and 3, so its weekday 2 part needs the new id n1. "own"
    // covers weekday 2 alone and keeps its id with the new minute and plan. The replaced day's
    // entries follow the rest.
    EXPECT_EQ(next, (CalendarWeek{entry("shared", 480, {1, 3}), entry("other", 700, {4}), entry("own", 660, {2}, "a"),
                                  entry("n1", 480, {2}, "b")}));
    EXPECT_EQ(ids.made, 1);

    // An empty day drops "own" entirely and only takes weekday 2 away from "shared".
    const CalendarWeek cleared = replaceCalendarDay(week, 2, {}, ids.maker());
    EXPECT_EQ(cleared, (CalendarWeek{entry("shared", 480, {1, 3}), entry("other", 700, {4})}));
}

TEST(CalendarWeekEditTest, MovingAnAssignmentKeepsTheClockTimes) {
    const CalendarWeek week{entry("c", 1080, {1}, "C"), entry("a", 420, {1}, "A"), entry("b", 720, {1}, "B")};
    struct Move {
        int from;
        int to;
        std::vector<std::string> plans;
    };
    // from and to index the day in minute order, not the list: A at 420, B at 720, C at 1080. For
    // 0 to 2, A is taken out and put back last, which gives B C A.
    for (const Move& move : {Move{0, 2, {"B", "C", "A"}}, Move{2, 0, {"C", "A", "B"}}, Move{1, 1, {"A", "B", "C"}}}) {
        CountingIds ids;
        const CalendarWeek next = moveCalendarAssignment(week, 1, move.from, move.to, ids.maker());
        const CalendarWeek day = calendarDayTimes(next, 1);
        EXPECT_EQ(field(day, "planId"), move.plans) << move.from << "->" << move.to;
        EXPECT_EQ(field(day, "minute"), (std::vector<std::string>{"420", "720", "1080"}));
        // No entry here is shared with another weekday, so nothing splits and no id is needed.
        EXPECT_EQ(ids.made, 0);
    }
}

// Monday 00:00 reference: the slots come up in weekday-and-minute order.
TEST(CalendarWeekEditTest, RemovingAPlanDealsItsSlotsToTheRemainingPlans) {
    struct RemovalCase {
        const char* name;
        CalendarWeek week;
        std::set<QString> remaining;
        // Minute of weekday 1 from which the upcoming slots are counted.
        int referenceMinute;
        CalendarWeek expected;
        int newIds;
    };
    // When X holds slots, all slots are dealt again, not just those of X: in the first case slot 3
    // changes from B to A. The remaining plans take turns in the order they first come up, so the
    // last case starts with B. In the splitting case the Monday part keeps id "1" and the Tuesday
    // part becomes n1.
    const RemovalCase cases[] = {
        {"A X B A X B gives A B A B A B",
         {entry("1", 60, {1}, "A"), entry("2", 120, {1}, "X"), entry("3", 180, {1}, "B"), entry("4", 240, {1}, "A"),
          entry("5", 300, {1}, "X"), entry("6", 360, {1}, "B")},
         {"A", "B"},
         0,
         {entry("1", 60, {1}, "A"), entry("2", 120, {1}, "B"), entry("3", 180, {1}, "A"), entry("4", 240, {1}, "B"),
          entry("5", 300, {1}, "A"), entry("6", 360, {1}, "B")},
         0},
        {"a plan without slots leaves the plans and sorts the weekdays",
         {entry("1", 60, {3, 1}, "A")},
         {"A"},
         0,
         {entry("1", 60, {1, 3}, "A")},
         0},
        {"the only plan leaves every slot unassigned",
         {entry("1", 60, {1, 2}, "X")},
         {},
         0,
         {entry("1", 60, {1, 2}, nullptr)},
         0},
        {"an entry whose weekdays get different plans splits",
         {entry("1", 60, {1, 2}, "X"), entry("2", 120, {1}, "A"), entry("3", 30, {2}, "B")},
         {"A", "B"},
         0,
         // Upcoming: Mon 01:00 X, Mon 02:00 A, Tue 00:30 B, Tue 01:00 X -> A B A B.
         {entry("1", 60, {1}, "A"), entry("n1", 60, {2}, "B"), entry("2", 120, {1}, "B"), entry("3", 30, {2}, "A")},
         1},
        {"a slot at the reference counts as next week's",
         {entry("1", 480, {1}, "A"), entry("2", 481, {1}, "B"), entry("3", 600, {1}, "X")},
         {"A", "B"},
         480,
         // Order: 08:01 B, 10:00 X, 08:00 A (next week) -> B A B.
         {entry("1", 480, {1}, "B"), entry("2", 481, {1}, "B"), entry("3", 600, {1}, "A")},
         0},
    };
    for (const RemovalCase& c : cases) {
        CountingIds ids;
        EXPECT_EQ(removeCalendarPlanAssignments(c.week, QStringLiteral("X"), c.remaining, ids.maker(),
                                                c.referenceMinute, 1),
                  c.expected)
            << c.name;
        EXPECT_EQ(ids.made, c.newIds) << c.name;
    }
}

}  // namespace
}  // namespace calendar_week_edit_test
}  // namespace verdane
