// A clicked reminder's payload as the coordinator reads it: whose it is,
// whether it opens the calendar, its practice type, from a full, a bare and a
// mistyped payload; anything but an object is refused.
#include "features/reminders/domain/reminder_click.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(ReminderClickTest, APayloadSaysWhoseItIsAndWhatItOpens) {
    struct Case {
        const char* name;
        Json payload;
        bool mine;
        bool calendar;
        QString type;
    };
    const std::vector<Case> cases{
        {"full", Json{{"userId", "u1"}, {"calendarAllocationId", "al-1"}, {"type", "HABIT"}, {"key", "k"}}, true, true,
         QStringLiteral("HABIT")},
        {"minimal", Json::object(), false, false, QString()},
        {"another user, null allocation", Json{{"userId", "u2"}, {"calendarAllocationId", nullptr}, {"type", "GOAL"}},
         false, false, QStringLiteral("GOAL")},
        {"mistyped", Json{{"userId", 1}, {"calendarAllocationId", 0}, {"type", 3}}, false, true, QString()},
    };
    for (const Case& c : cases) {
        const ReminderClick click = ReminderClick::fromJson(c.payload);
        EXPECT_EQ(click.belongsTo(QStringLiteral("u1")), c.mine) << c.name;
        EXPECT_EQ(click.opensCalendar(), c.calendar) << c.name;
        EXPECT_EQ(click.practiceType(), c.type) << c.name;
        EXPECT_EQ(json::dump(click.toJson()), json::dump(c.payload)) << c.name << ": written back unchanged";
    }
}

TEST(ReminderClickTest, AnythingButAnObjectIsRefused) {
    for (const Json& malformed : {Json(), Json::array({Json::object()}), Json("text"), Json(3)}) {
        EXPECT_THROW(ReminderClick::fromJson(malformed), DataFormatException) << malformed.dump();
    }
}

}  // namespace
}  // namespace verdane
