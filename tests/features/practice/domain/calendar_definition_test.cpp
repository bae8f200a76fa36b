/*
 * Checks which error kind, if any, the validation of a calendar definition returns. A small valid
 * definition is built afresh for each case, one edit is applied to it, and the result is compared
 * with the expected kind or with no value for an accepted one. Where an edit breaks two rules at
 * once, the case also pins the order in which they are checked. Plans or times of the wrong JSON
 * shape are a separate matter: they throw instead of returning a kind.
 */
#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_calendar.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace calendar_definition_test {
namespace {

// The default plan is the "a" of valid(), so a time added by a case belongs to a known plan unless
// the case says otherwise.
Json time(const char* id, int minute, Json weekdays, Json planId = "a") {
    return Json{{"id", id}, {"minute", minute}, {"weekdays", std::move(weekdays)}, {"planId", std::move(planId)}};
}

// The defaults, KEEP without a group, pass on their own; a group id goes with the GROUP policy and
// fails as "group" beside KEEP unless it is empty.
Json plan(const char* id, const char* policy = "KEEP", Json groupId = nullptr) {
    return Json{{"planId", id}, {"repeat", true}, {"missPolicy", policy}, {"groupId", std::move(groupId)}};
}

// One plan "a" with one Monday time: acceptable.
Json valid() {
    return Json{{"earlyMinutes", 15},
                {"lastWindowMinutes", 60},
                {"plans", Json::array({plan("a")})},
                {"times", Json::array({time("t1", 480, {1})})}};
}

// One row of the table: the edit works in place on a valid definition, and an empty result means
// the definition is accepted.
struct ValidationCase {
    const char* name;
    std::function<void(Json&)> change;
    std::optional<QString> result;
};

TEST(CalendarDefinitionTest, TheFirstFailingCheckDecides) {
    const auto manyTimes = [](int count) {
        Json times = Json::array();
        for (int i = 0; i < count; ++i) {
            // Every time gets its own id and its own pair of minute and weekday, so only the count
            // can fail. The minute wraps at 1440 and the weekday then moves on: entry 1439 would
            // be minute 1439 on day 1, entry 1440 minute 0 on day 2.
            times.push_back(time(("t" + std::to_string(i)).c_str(), i % 1440, {1 + i / 1440}));
        }
        return times;
    };
    // The order of the rows follows the order of the checks only loosely. "window before empty"
    // breaks both rules and expects "window", so the window is looked at first.
    const ValidationCase cases[] = {
        {"acceptable", [](Json&) {}, std::nullopt},
        {"early 0 and 1440 pass", [](Json& d) { d["earlyMinutes"] = 0; }, std::nullopt},
        {"early 1440", [](Json& d) { d["earlyMinutes"] = 1440; }, std::nullopt},
        {"early 1441", [](Json& d) { d["earlyMinutes"] = 1441; }, "window"},
        {"early -1", [](Json& d) { d["earlyMinutes"] = -1; }, "window"},
        {"early as text", [](Json& d) { d["earlyMinutes"] = "15"; }, "window"},
        {"early 15.0 is no integer", [](Json& d) { d["earlyMinutes"] = 15.0; }, "window"},
        {"early null", [](Json& d) { d["earlyMinutes"] = nullptr; }, "window"},
        {"last window 0", [](Json& d) { d["lastWindowMinutes"] = 0; }, "window"},
        {"window before empty", [](Json& d) { d["lastWindowMinutes"] = 0; d["times"] = Json::array(); }, "window"},
        {"no times", [](Json& d) { d["times"] = Json::array(); }, "empty"},
        {"no times key", [](Json& d) { d.erase("times"); }, "empty"},
        {"no plans, one unassigned time",
         [](Json& d) {
             d["plans"] = Json::array();
             // Written out by hand because time() would add a planId key; here the key is absent,
             // which counts as unassigned and is accepted when there are no plans.
             d["times"] = Json::array({Json{{"id", "t1"}, {"minute", 0}, {"weekdays", {1}}}});
         },
         std::nullopt},
        {"101 plans",
         [](Json& d) {
             // Together with "a" this makes 101 plans. The hundred new ones have no times, which
             // alone would give "unassigned", so "invalid" shows that the count is checked before
             // that.
             for (int i = 0; i < 100; ++i) d["plans"].push_back(plan(("p" + std::to_string(i)).c_str()));
         },
         "invalid"},
        {"1000 times pass the count", [&](Json& d) { d["times"] = manyTimes(1000); }, std::nullopt},
        {"1001 times", [&](Json& d) { d["times"] = manyTimes(1001); }, "invalid"},
        {"two plans with one id", [](Json& d) { d["plans"].push_back(plan("a")); }, "duplicate"},
        {"two plans without id",
         [](Json& d) { d["plans"] = Json::array({Json{{"repeat", true}}, Json{{"planId", nullptr}}}); },
         "duplicate"},
        {"time of an unknown plan", [](Json& d) { d["times"][0]["planId"] = "x"; }, "invalid"},
        {"id of 65 characters", [](Json& d) { d["times"][0]["id"] = std::string(65, 'x'); }, "invalid"},
        {"id with a space", [](Json& d) { d["times"][0]["id"] = "a b"; }, "invalid"},
        {"minute 1440", [](Json& d) { d["times"][0]["minute"] = 1440; }, "invalid"},
        {"no weekdays", [](Json& d) { d["times"][0]["weekdays"] = Json::array(); }, "invalid"},
        {"weekday 8", [](Json& d) { d["times"][0]["weekdays"] = {8}; }, "invalid"},
        {"two entries with one id", [](Json& d) { d["times"].push_back(time("t1", 500, {2})); }, "invalid"},
        {"one weekday twice", [](Json& d) { d["times"][0]["weekdays"] = {1, 1}; }, "duplicate"},
        {"two entries at Monday 08:00", [](Json& d) { d["times"].push_back(time("t2", 480, {1})); }, "duplicate"},
        {"one minute on two weekdays", [](Json& d) { d["times"].push_back(time("t2", 480, {2})); }, std::nullopt},
        {"a plan without time", [](Json& d) { d["plans"].push_back(plan("b")); }, "unassigned"},
        {"unknown policy", [](Json& d) { d["plans"][0]["missPolicy"] = "LATER"; }, "invalid"},
        {"repeat as text", [](Json& d) { d["plans"][0]["repeat"] = "yes"; }, "invalid"},
        {"a group of one", [](Json& d) { d["plans"][0] = plan("a", "GROUP", "g1"); }, "group"},
        {"a group with an empty id", [](Json& d) { d["plans"][0] = plan("a", "GROUP", ""); }, "group"},
        {"KEEP with a group", [](Json& d) { d["plans"][0] = plan("a", "KEEP", "g1"); }, "group"},
        {"KEEP with an empty group", [](Json& d) { d["plans"][0] = plan("a", "KEEP", ""); }, std::nullopt},
        {"a group of two",
         [](Json& d) {
             d["plans"] = Json::array({plan("a", "GROUP", "g1"), plan("b", "GROUP", "g1")});
             // Plan "b" needs a time of its own, or the definition would fail as "unassigned"
             // before showing that two members make a valid group.
             d["times"].push_back(time("t2", 600, {1}, "b"));
         },
         std::nullopt},
    };
    for (const ValidationCase& c : cases) {
        // A fresh copy for each row keeps one edit from leaking into the next.
        Json definition = valid();
        c.change(definition);
        EXPECT_EQ(validateCalendarDefinition(definition), c.result) << c.name;
    }
}

TEST(CalendarDefinitionTest, PlansOrTimesThatAreNoListsOfObjectsThrow) {
    for (const char* key : {"plans", "times"}) {
        Json notList = valid();
        // An object in place of the list is refused by exception, even though it is valid JSON and
        // empty.
        notList[key] = Json::object();
        EXPECT_THROW(validateCalendarDefinition(notList), DataFormatException) << key;
        Json notObjects = valid();
        // The list itself is right here, but its element is a number where an object is needed.
        notObjects[key] = Json::array({1});
        EXPECT_THROW(validateCalendarDefinition(notObjects), DataFormatException) << key;
    }
}

}  // namespace
}  // namespace calendar_definition_test
}  // namespace verdane
