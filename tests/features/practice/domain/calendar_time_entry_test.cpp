// The week's time entry: its members from a full, a minimal and a mistyped
// object, what is not an object refused with the format error, and edits that
// keep every other key of the object where it stood.
#include "core/error/data_format_exception.h"
#include "features/practice/domain/calendar_time_entry.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Puts the four members into one line, with "none" for a missing value, so that a table row can
// state a whole entry as text.
QString describe(const CalendarTimeEntry& entry) {
    QStringList days;
    for (const int day : entry.weekdays()) {
        days.push_back(QString::number(day));
    }
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QStringLiteral("none")); };
    return QStringLiteral("%1 %2 [%3] %4")
        .arg(text(entry.id()), entry.minute() ? QString::number(*entry.minute()) : QStringLiteral("none"),
             days.join(QLatin1Char(',')), text(entry.planId()));
}

TEST(CalendarTimeEntryTest, ReadsFullMinimalAndMistypedEntriesAndRefusesWhatIsNoObject) {
    // Members are read leniently and only the outer shape is strict. A minute of 480.9 is cut to
    // 480 and a weekday of 2.0 counts as 2. Of the weekdays "1" and 2 just the number is kept, and
    // a mistyped id, minute or plan reads as absent.
    const struct {
        const char* name;
        Json value;
        // id, minute, weekdays and plan as read, or the error kind of a refusal.
        QString expected;
    } cases[]{
        {"full entry", Json{{"id", "t1"}, {"minute", 450}, {"weekdays", {1, 3, 7}}, {"planId", "p1"}, {"x", 1}},
         "t1 450 [1,3,7] p1"},
        {"minute with a fraction", Json{{"id", "t2"}, {"minute", 480.9}, {"weekdays", {2.0}}, {"planId", nullptr}},
         "t2 480 [2] none"},
        {"minimal entry", Json::object(), "none none [] none"},
        {"mistyped members", Json{{"id", 7}, {"minute", "08:00"}, {"weekdays", {"1", 2}}, {"planId", 3}},
         "none none [2] none"},
        {"weekdays that are no list", Json{{"weekdays", 1}}, "none none [] none"},
        {"entry that is a list", Json::array({1}), "apiObject"},
        {"entry that is a text", Json("t1"), "apiObject"},
        {"entry that is null", Json(), "apiObject"},
    };
    for (const auto& c : cases) {
        QString read;
        try {
            read = describe(CalendarTimeEntry::fromJson(c.value));
        } catch (const DataFormatException& e) {
            // A refusal is turned into the name of its operation, so refused and accepted rows
            // share one comparison.
            read = dataOperationName(e.operation());
        }
        EXPECT_EQ(read, c.expected) << c.name;
    }
    // One element that is no object refuses the whole list; the valid entry before it is not
    // returned.
    EXPECT_THROW(calendarTimeEntries({Json::object(), Json(1)}), DataFormatException);
}

TEST(CalendarTimeEntryTest, KeepsTheObjectItCameAsAndChangesOnlyWhatAnEditSets) {
    // The keys stand in an unusual order and the minute has a fraction, so rebuilding the object
    // from its members would show in the text.
    const Json stored = Json::parse(R"({"planId":"p1","minute":60.0,"x-note":{"b":1,"a":2},"id":"t1"})");
    const CalendarTimeEntry entry = CalendarTimeEntry::fromJson(stored);
    EXPECT_EQ(entry.toJson().dump(), stored.dump());
    // Existing keys are overwritten where they stand, and clearing the plan writes null instead of
    // dropping the key. The weekdays were absent, so they are appended at the end.
    EXPECT_EQ(entry.withPlan(std::nullopt).withId("t9").withWeekdays({2, 5}).toJson().dump(),
              R"({"planId":null,"minute":60.0,"x-note":{"b":1,"a":2},"id":"t9","weekdays":[2,5]})");
    EXPECT_EQ(entry.toJson().dump(), stored.dump()) << "an edit leaves its source as it was";
    EXPECT_EQ(entry.withPlan(QStringLiteral("p2")), CalendarTimeEntry::fromJson(Json::parse(
                                                        R"({"planId":"p2","minute":60.0,"x-note":{"b":1,"a":2},"id":"t1"})")));
    EXPECT_FALSE(entry.withPlan(QStringLiteral("p2")) == entry);
    // A created entry has no weekdays key until withWeekdays sets one, while a missing plan is
    // written as null.
    EXPECT_EQ(CalendarTimeEntry::created("n1", 480, std::nullopt).toJson().dump(), R"({"id":"n1","minute":480,"planId":null})");
    EXPECT_EQ(CalendarTimeEntry::created("n1", 480, QStringLiteral("p1")).toJson().dump(),
              R"({"id":"n1","minute":480,"planId":"p1"})");
}

}  // namespace
}  // namespace verdane
