/*
 * Sorts a calendar's slots into missed, current, upcoming and recorded for a given moment. A
 * slot's status, its time window, its completed entry and the practice entries that share its
 * occurrence id decide together where it goes, or that it is shown nowhere. Missed slots loaded in
 * separate pages are merged with those of the calendar. The tests compare slot ids, so they pin
 * the order within each list too.
 */
#include "features/practice/domain/calendar_schedule_sets.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace calendar_schedule_sets_test {
namespace {

constexpr qint64 kNow = 10'000'000;

// A slot at `at`, open 15 minutes before and closing an hour after.
Json slot(const char* id, qint64 at, const char* status = "OPEN", Json extra = Json::object()) {
    // The occurrence id is the slot id with "o-" in front; the entries in the tests refer to slots
    // through it.
    Json json{{"slotId", id},          {"planId", "p"},          {"occurrenceId", std::string("o-") + id},
              {"allocationId", "a"},   {"status", status},       {"scheduledAt", at},
              {"opensAt", at - 900'000}, {"closesAt", at + 3'600'000}};
    // Applied last, so an extra value replaces a default of the same key, as the null allocationId
    // does.
    for (const auto& [key, value] : extra.items()) {
        json[key] = value;
    }
    return json;
}

std::vector<std::string> ids(const std::vector<CalendarSlot>& slots) {
    std::vector<std::string> values;
    for (const CalendarSlot& each : slots) {
        values.push_back(each.id().toStdString());
    }
    return values;
}

PracticeCalendar calendarOf(Json schedule) { return PracticeCalendar(Json{{"schedule", std::move(schedule)}}); }

TEST(CalendarScheduleSetsTest, SlotsGoWhereTheirStateSays) {
    const PracticeCalendar calendar = calendarOf({
        slot("late", kNow - 7'200'000),                  // closed an hour ago: missed
        slot("marked", kNow + 600'000, "MISSED"),         // the service says missed
        slot("current", kNow - 60'000),                   // in its window now
        slot("second", kNow - 30'000),                    // also in its window: stays upcoming
        slot("next", kNow + 3'600'000),                   // later today
        slot("shifted", kNow - 7'200'000, "SHIFTED"),     // not assigned: nowhere
        slot("canceled", kNow, "CANCELED"),               // not assigned: nowhere
        slot("unallocated", kNow, "OPEN", {{"allocationId", nullptr}}),
        slot("queued", kNow + 60'000),                    // its entry waits in the queue
        slot("voidQueued", kNow + 120'000),               // its queued entry is void: still shown
        slot("recordedElsewhere", kNow - 9'000'000),      // missed, but an active entry exists
        slot("done", kNow - 5'000'000, "OPEN", {{"completedEntryId", "e1"}}),
    });
    // An active entry takes its slot out of the lists: "queued" would otherwise be upcoming and
    // "recordedElsewhere" missed. A void entry has no such effect, even while it is pending.
    const std::vector<Json> entries{
        {{"occurrenceId", "o-queued"}, {"status", "ACTIVE"}, {"localPending", true}},
        {{"occurrenceId", "o-voidQueued"}, {"status", "VOID"}, {"localPending", true}},
        {{"occurrenceId", "o-recordedElsewhere"}, {"status", "ACTIVE"}},
    };
    const CalendarScheduleSets sets = calendarScheduleSets(calendar, practiceEntries(entries), {}, kNow);
    // The latest scheduled time comes first. "marked" lies ten minutes ahead and its window is
    // already open, but the MISSED status outweighs the window.
    EXPECT_EQ(ids(sets.missed), (std::vector<std::string>{"marked", "late"}));
    ASSERT_TRUE(sets.current.has_value());
    // Of the two slots whose windows are open, the one scheduled earlier becomes current.
    EXPECT_EQ(sets.current->id(), QStringLiteral("current"));
    // Here the earliest comes first: 30 seconds ago, in two minutes, in an hour.
    EXPECT_EQ(ids(sets.upcoming), (std::vector<std::string>{"second", "voidQueued", "next"}));
    EXPECT_EQ(ids(sets.recorded), (std::vector<std::string>{"done"}));
}

TEST(CalendarScheduleSetsTest, TheWindowEdgesDecideMissedAndCurrent) {
    const qint64 at = kNow - 60'000;
    const Json open = slot("s", at);
    const qint64 closes = at + 3'600'000;
    // One millisecond before closing the slot is still current; at the closing time itself it is
    // missed, so the end does not belong to the window.
    const CalendarScheduleSets before = calendarScheduleSets(calendarOf(Json::array({open})), {}, {}, closes - 1);
    ASSERT_TRUE(before.current.has_value());
    EXPECT_TRUE(before.missed.empty());
    const CalendarScheduleSets at_close = calendarScheduleSets(calendarOf(Json::array({open})), {}, {}, closes);
    EXPECT_FALSE(at_close.current.has_value());
    EXPECT_EQ(ids(at_close.missed), (std::vector<std::string>{"s"}));
}

TEST(CalendarScheduleSetsTest, MissedPagesJoinOnceAndRecordedSlotsAreCapped) {
    const Json page1{{"content", {slot("m1", kNow - 9'000'000, "MISSED"), slot("m2", kNow - 8'000'000, "MISSED")}},
                     {"last", false}};
    // "m2" repeats the first page and must appear once. "m3" is completed and "m4" has a completed
    // entry, so neither is listed as missed although both come from a missed page.
    const Json page2{{"content",
                      {slot("m2", kNow - 8'000'000, "MISSED"), slot("m3", kNow - 7'900'000, "COMPLETED"),
                       slot("m4", kNow - 7'800'000, "MISSED", {{"completedEntryId", "e"}})}}};
    const CalendarScheduleSets sets = calendarScheduleSets(calendarOf(Json::array()), {},
                                                           {PracticeMissedPage::fromJson(page1), PracticeMissedPage::fromJson(page2)}, kNow);
    EXPECT_EQ(ids(sets.missed), (std::vector<std::string>{"m2", "m1"}));

    Json many = Json::array();
    for (int i = 0; i < 45; ++i) {
        // Each slot is one millisecond later than the one before, which makes "44" the newest. The
        // list starts with it and stops at 40 of the 45.
        many.push_back(slot(std::to_string(i).c_str(), kNow - 100'000'000 + i, "COMPLETED"));
    }
    const CalendarScheduleSets recorded = calendarScheduleSets(calendarOf(many), {}, {}, kNow);
    ASSERT_EQ(recorded.recorded.size(), 40u);
    EXPECT_EQ(recorded.recorded.front().id(), QStringLiteral("44"));
}

}  // namespace
}  // namespace calendar_schedule_sets_test
}  // namespace verdane
