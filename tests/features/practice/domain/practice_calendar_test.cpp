/*
 * Checks how a practice calendar and its slots are read from JSON. The calendar part covers
 * defaults for missing keys, refusal of members with the wrong shape, and the filter for active
 * plans. The slot part shows how status, occurrence id, completed entry and recording window
 * together decide whether a slot can be recorded or is missed at a given moment, and what
 * occurrence is derived from it.
 */
#include "features/practice/domain/practice_calendar.h"

#include "core/error/data_format_exception.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <array>

namespace verdane {
namespace practice_calendar_test {
namespace {

// The moment is passed to canRecord and missed, so these bounds need no real clock; the scheduled
// time lies halfway between them.
constexpr qint64 kOpens = 1'000'000;
constexpr qint64 kCloses = 2'000'000;

// Gives an open, assigned slot without an entry. Keys in extra replace the defaults, and a null
// there takes a value away.
Json slot(const char* status, Json extra = Json::object()) {
    Json json{{"slotId", "s1"},        {"planId", "p1"},     {"occurrenceId", "o1"}, {"allocationId", "a1"},
              {"status", status},      {"scheduledAt", 1'500'000}, {"opensAt", kOpens}, {"closesAt", kCloses}};
    for (const auto& [key, value] : extra.items()) {
        json[key] = value;
    }
    return json;
}

TEST(PracticeCalendarTest, MissingKeysReadAsTheirDefaults) {
    const PracticeCalendar bare(Json::object());
    // A missing "available" reads as true, while a missing "enabled" reads as false.
    EXPECT_TRUE(bare.available());
    EXPECT_FALSE(bare.enabled());
    EXPECT_EQ(bare.version(), 0);
    EXPECT_FALSE(bare.definition().has_value());
    EXPECT_TRUE(bare.slots().empty());
    EXPECT_TRUE(bare.plans().empty());
    EXPECT_TRUE(bare.legacyActivePlanIds().isEmpty());
    EXPECT_FALSE(PracticeCalendar(Json{{"available", false}}).available());
    // A text is not a boolean, so the default of true applies rather than a reading of the word.
    EXPECT_TRUE(PracticeCalendar(Json{{"available", "no"}}).available());
    // A fractional version is cut off, not rounded: 7.8 gives 7.
    EXPECT_EQ(PracticeCalendar(Json{{"version", 7.8}}).version(), 7);
    // A member that is present with the wrong shape is refused, unlike a missing one. The slots
    // are read from the "schedule" key, which has to hold a list.
    EXPECT_THROW(PracticeCalendar(Json{{"definition", Json::array()}}).definition(), DataFormatException);
    EXPECT_THROW(PracticeCalendar(Json{{"schedule", Json::object()}}).slots(), DataFormatException);
}

TEST(PracticeCalendarTest, ActivePlansKeepTheListOrder) {
    const PracticeCalendar calendar(Json{{"plans",
                                          {{{"planId", "a"}, {"type", "CUSTOM"}, {"status", "CANCELED"}, {"version", 1}},
                                           {{"planId", "b"}, {"type", "CUSTOM"}, {"status", "ACTIVE"}, {"version", 1}},
                                           {{"planId", "c"}, {"type", "CUSTOM"}, {"status", "ACTIVE"}, {"version", 1}}}}});
    std::vector<QString> ids;
    // The cancelled plan "a" drops out and the other two stay in the order they were listed.
    for (const PracticePlan& plan : calendar.activePlans()) {
        ids.push_back(plan.id());
    }
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));
}

struct SlotCase {
    const char* name;
    Json json;
    bool completed;
    bool assigned;
    const char* occurrenceStatus;
    // canRecord and missed just before opensAt, at opensAt, just before closesAt, at closesAt.
    std::array<bool, 4> canRecord;
    std::array<bool, 4> missed;
};

TEST(CalendarSlotTest, StatusDecidesRecordingAndMissing) {
    // Nothing can be recorded before opensAt, but an assigned slot stays recordable at closesAt,
    // where it also starts to count as missed. A completed entry ends both. Without an occurrence
    // id the slot cannot be recorded, yet it is still missed at closesAt. A missed slot gives a
    // PENDING occurrence, so the slot's status is not simply passed on.
    const SlotCase cases[] = {
        {"open", slot("OPEN"), false, true, "PENDING", {false, true, true, true}, {false, false, false, true}},
        {"entry on an open slot completes it", slot("OPEN", {{"completedEntryId", "e1"}}), true, true, "COMPLETED",
         {false, false, false, false}, {false, false, false, false}},
        {"missed stays recordable", slot("MISSED"), false, true, "PENDING", {false, true, true, true},
         {true, true, true, true}},
        {"shifted", slot("SHIFTED"), false, false, "SHIFTED", {false, false, false, false}, {true, true, true, true}},
        {"cancelled", slot("CANCELED"), false, false, "CANCELED", {false, false, false, false},
         {false, false, false, true}},
        {"unassigned time", slot("OPEN", {{"occurrenceId", nullptr}}), false, false, "PENDING",
         {false, false, false, false}, {false, false, false, true}},
    };
    // The order of the moments has to match the arrays in SlotCase, which are read with the same
    // index.
    const qint64 moments[] = {kOpens - 1, kOpens, kCloses - 1, kCloses};
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarSlot s(c.json);
        EXPECT_EQ(s.completed(), c.completed);
        EXPECT_EQ(s.assigned(), c.assigned);
        const PracticeOccurrence occurrence = s.occurrence();
        EXPECT_EQ(occurrence.json()["status"], c.occurrenceStatus);
        // The slot's allocationId appears in the occurrence under another key,
        // calendarAllocationId.
        EXPECT_EQ(occurrence.json()["calendarAllocationId"], c.json["allocationId"]);
        // An unassigned slot has no occurrence id to compare, so this check is left out for it.
        if (!c.json["occurrenceId"].is_null()) {
            EXPECT_EQ(occurrence.id(), QStringLiteral("o1"));
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.canRecord(moments[i]), c.canRecord[i]) << "canRecord at moment " << i;
            EXPECT_EQ(s.missed(moments[i]), c.missed[i]) << "missed at moment " << i;
        }
    }
}

// Either member is enough by itself; the default slot has neither.
TEST(CalendarSlotTest, LearningNeedsASeedOrAnItemVersion) {
    EXPECT_FALSE(CalendarSlot(slot("OPEN")).hasLearning());
    EXPECT_TRUE(CalendarSlot(slot("OPEN", {{"seedId", 3}})).hasLearning());
    EXPECT_FALSE(CalendarSlot(slot("OPEN", {{"itemVersionId", ""}})).hasLearning());
    EXPECT_TRUE(CalendarSlot(slot("OPEN", {{"itemVersionId", "v1"}})).hasLearning());
}

}  // namespace
}  // namespace practice_calendar_test
}  // namespace verdane
