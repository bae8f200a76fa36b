/*
 * Checks the rules that practice plans and their times follow, mostly as tables whose rows are
 * named through SCOPED_TRACE. The schedule tests fix the business day at UTC+8 and the spacing of
 * time points, and the time texts shown to the user are then checked against the same day
 * boundaries. The plan tests wrap a JSON object in a PracticePlan and read it through getters,
 * covering defaults, truncation, inheritance by steps and the error kind for each sort of bad
 * data. Rows build their plans with plan(), which lays changes over one valid standard plan, while
 * instants come from at() or from offsets to kJan2Start.
 */
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/domain/practice_type.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "tests/support/l10n_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace practice_models_test {
namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
// 2026-01-01T16:00:00Z = 2026-01-02 00:00 at UTC+8.
constexpr qint64 kJan2Start = 1767283200000;

// The trailing Z in the text makes Qt read it as UTC, so the result does not depend on the zone of
// the machine running the tests.
qint64 at(const char* isoUtc) {
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

struct DayCase {
    const char* instant;
    const char* dayStart;
    int minute;
    const char* dateKey;
};

TEST(PracticeScheduleRulesTest, BusinessDayIsTheCalendarDayAtUtcPlusEight) {
    // The first two rows are one millisecond apart, on either side of midnight at UTC+8.
    // 15:59:59.999Z is 23:59:59.999 there, which is minute 23 * 60 + 59 = 1439 of 1 January with
    // the seconds dropped; 16:00Z is minute 0 of 2 January and is its own day start. In the last
    // row 00:00Z is 08:00, so minute 480.
    const DayCase cases[] = {
        {"2026-01-01T15:59:59.999Z", "2025-12-31T16:00:00.000Z", 1439, "2026-01-01"},
        {"2026-01-01T16:00:00.000Z", "2026-01-01T16:00:00.000Z", 0, "2026-01-02"},
        {"2026-03-06T16:30:00.000Z", "2026-03-06T16:00:00.000Z", 30, "2026-03-07"},
        {"2026-03-06T00:00:00.000Z", "2026-03-05T16:00:00.000Z", 480, "2026-03-06"},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.instant);
        EXPECT_EQ(PracticeScheduleRules::dayStart(at(c.instant)), at(c.dayStart));
        EXPECT_EQ(PracticeScheduleRules::minuteOfDay(at(c.instant)), c.minute);
        EXPECT_EQ(PracticeScheduleRules::dateKey(at(c.instant)), QString::fromLatin1(c.dateKey));
    }
    // Qt numbers weekdays from Monday as 1, so 6 is Saturday 7 March; in UTC the same instant
    // still falls on Friday.
    EXPECT_EQ(PracticeScheduleRules::businessDate(at("2026-03-06T16:30:00.000Z")).date().dayOfWeek(), 6);
}

struct TimesCase {
    const char* name;
    std::vector<qint64> times;
    const char* mode;
    std::optional<const char*> failure;
};

TEST(PracticeScheduleRulesTest, ValidateTimesGivesTheFirstFailure) {
    const qint64 eight = kJan2Start + 8 * kHour;
    // This is 23:00, late enough for 74 more minutes to pass midnight and land on 00:14.
    const qint64 eleven = kJan2Start + 23 * kHour;
    const char* spacing = "相邻时间点至少间隔 1 小时 15 分钟，包括跨日间隔";
    // Empty and duplicate lists are refused in both modes, but the spacing rule applies to DAILY
    // alone: one minute apart passes as ONCE. Exactly 75 minutes is allowed and 74 is not. DAILY
    // points are compared by clock time, so 08:00 on two days has a gap of zero and fails on
    // spacing; it is no duplicate, as the instants differ.
    const TimesCase cases[] = {
        {"empty", {}, "DAILY", "请设置至少一个时间点"},
        {"empty once", {}, "ONCE", "请设置至少一个时间点"},
        {"duplicate", {eight, eight}, "ONCE", "时间点不能重复"},
        {"74 minutes apart", {eight, eight + 74 * kMinute}, "DAILY", spacing},
        {"75 minutes apart", {eight, eight + 75 * kMinute}, "DAILY", std::nullopt},
        {"across midnight", {eleven, eleven + 74 * kMinute}, "DAILY", spacing},
        {"same clock on two days", {eight, eight + PracticeScheduleRules::dayMs}, "DAILY", spacing},
        {"close times once", {eight, eight + kMinute}, "ONCE", std::nullopt},
        {"single point", {eight}, "DAILY", std::nullopt},
    };
    for (const TimesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> failure =
            PracticeScheduleRules::validateTimes(c.times, QString::fromLatin1(c.mode));
        if (c.failure) {
            EXPECT_EQ(failure, QString::fromUtf8(*c.failure));
        } else {
            // The message dereferences the optional, which is valid because the streamed part is
            // evaluated only when the expectation fails, that is, when a failure text exists.
            EXPECT_FALSE(failure.has_value()) << failure->toStdString();
        }
    }
}

TEST(PracticeTypeTest, WireTextsAndPluginsBelongToOneType) {
    EXPECT_EQ(parsePracticeType(QStringLiteral("STANDARD")), PracticeType::standard);
    EXPECT_EQ(parsePracticeType(QStringLiteral("CUSTOM")), PracticeType::custom);
    // Wire texts match by exact case, and an unknown one throws, whereas an unknown plugin id
    // below gives an empty optional.
    EXPECT_THROW(parsePracticeType(QStringLiteral("standard")), StateError);
    EXPECT_EQ(practicePluginId(PracticeType::standard), QStringLiteral("six_times_book"));
    EXPECT_EQ(practicePluginId(PracticeType::custom), QStringLiteral("custom_practice"));
    EXPECT_EQ(practiceTypeOfPlugin(QStringLiteral("custom_practice")), PracticeType::custom);
    EXPECT_FALSE(practiceTypeOfPlugin(QStringLiteral("read_aloud")).has_value());
}

// A key in extra replaces the base value or is added after the base keys, so a row states only
// what differs from an active standard plan at version 3. A key cannot be removed this way; a test
// that needs one missing erases it from the result.
Json plan(Json extra = Json::object()) {
    Json json{{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"version", 3}};
    for (const auto& [key, value] : extra.items()) {
        json[key] = value;
    }
    return json;
}

struct PlanCase {
    const char* name;
    Json json;
    std::function<void(const PracticePlan&)> check;
};

TEST(PracticePlanTest, GettersReadTheServiceObject) {
    // For executionEnded an explicit flag decides first, so COMPLETED with false has not ended.
    // Only without the flag does the status count: CANCELED has ended and ACTIVE has not.
    const PlanCase cases[] = {
        {"standard without mode is legacy", plan(),
         [](const PracticePlan& p) {
             // The mode is filled in by the getter: the JSON has no standardMode, and a STANDARD
             // plan without one counts as continuous, which also means its occurrences are not
             // frozen.
             EXPECT_EQ(p.standardMode(), QStringLiteral("LEGACY_CONTINUOUS"));
             EXPECT_TRUE(p.isLegacyContinuous());
             EXPECT_FALSE(p.hasFrozenOccurrences());
         }},
        {"custom has no mode and frozen occurrences", plan({{"type", "CUSTOM"}, {"standardMode", "SEED_CYCLE"}}),
         [](const PracticePlan& p) {
             // The type outranks the stored mode: SEED_CYCLE is in the JSON, yet a CUSTOM plan
             // reports no mode.
             EXPECT_FALSE(p.standardMode().has_value());
             EXPECT_TRUE(p.hasFrozenOccurrences());
         }},
        {"seed cycle", plan({{"standardMode", "SEED_CYCLE"}}),
         [](const PracticePlan& p) { EXPECT_TRUE(p.isSeedCycle() && p.hasFrozenOccurrences()); }},
        {"numbers truncate", plan({{"version", 3.9}, {"seedId", 4.2}, {"scheduledAt", {1.5, 2}}}),
         [](const PracticePlan& p) {
             // Fractions are cut, not rounded: 3.9 reads as 3, and 1.5 inside the list as 1.
             EXPECT_EQ(p.version(), 3);
             EXPECT_EQ(p.seedId(), 4);
             EXPECT_EQ(p.scheduledAt(), (std::vector<qint64>{1, 2}));
         }},
        {"active without executionEnded has not ended", plan(),
         [](const PracticePlan& p) { EXPECT_FALSE(p.executionEnded()); }},
        {"executionEnded wins over status", plan({{"status", "COMPLETED"}, {"executionEnded", false}}),
         [](const PracticePlan& p) { EXPECT_FALSE(p.executionEnded()); }},
        {"cancelled has ended", plan({{"status", "CANCELED"}}),
         [](const PracticePlan& p) { EXPECT_TRUE(p.executionEnded()); }},
        {"autoContinue only for literal true", plan({{"autoContinue", "true"}}),
         [](const PracticePlan& p) { EXPECT_FALSE(p.autoContinue()); }},
        {"goal id of any kind as text", plan({{"goalId", 42}}),
         [](const PracticePlan& p) { EXPECT_EQ(p.goalId(), QStringLiteral("42")); }},
        {"absent lists are empty", plan(),
         [](const PracticePlan& p) {
             // An absent list is no error, in contrast to one of the wrong kind, which throws.
             EXPECT_TRUE(p.slots().empty());
             EXPECT_TRUE(p.steps().empty());
             EXPECT_TRUE(p.scheduledAt().empty());
         }},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(PracticePlan(c.json));
    }
}

TEST(PracticePlanTest, BadRequiredKeysAndListsFailOnRead) {
    // The error kind tells the cases apart: a missing or mistyped member gives TypeError, an
    // unknown type text StateError, and a list or list element of the wrong shape
    // DataFormatException.
    Json withoutId = plan();
    withoutId.erase("planId");
    EXPECT_THROW(PracticePlan(withoutId).id(), TypeError);
    EXPECT_THROW(PracticePlan(plan({{"version", "3"}})).version(), TypeError);
    EXPECT_THROW(PracticePlan(plan({{"type", "OTHER"}})).type(), StateError);
    EXPECT_THROW(PracticePlan(plan({{"executionEnded", "yes"}})).executionEnded(), TypeError);
    try {
        PracticePlan(plan({{"slots", Json::object()}})).slots();
        // Reached only if nothing was thrown. The try block stands in for EXPECT_THROW because the
        // message has to be checked as well as the kind.
        ADD_FAILURE() << "a non-list of slots was read";
    } catch (const DataFormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("缺少列表数据"));
    }
    try {
        PracticePlan(plan({{"steps", Json::array({1})}})).steps();
        ADD_FAILURE() << "a step that is no object was read";
    } catch (const DataFormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("缺少对象数据"));
    }
}

TEST(PracticePlanTest, StepsInheritFromThePlanAndKnowTheirIds) {
    // Both steps leave out keys that the plan holds, and only the first has its own roundNo, so
    // one list shows both inheriting and overriding.
    const PracticePlan seedCycle(plan({{"standardMode", "SEED_CYCLE"},
                                       {"roundNo", 2},
                                       {"roundRootId", "root"},
                                       {"steps", {{{"stepId", "s1"}, {"roundNo", 5}, {"seedId", 3}},
                                                  {{"occurrenceId", "o2"}, {"stepId", "s2"}}}}}));
    const std::vector<PracticeOccurrence> steps = seedCycle.steps();
    ASSERT_EQ(steps.size(), 2u);
    // The first step has no occurrenceId and falls back to its stepId; the second has both, and
    // the occurrenceId wins.
    EXPECT_EQ(steps[0].id(), QStringLiteral("s1"));
    EXPECT_EQ(steps[1].id(), QStringLiteral("o2"));
    EXPECT_EQ(steps[0].planId(), QStringLiteral("p1"));
    EXPECT_EQ(steps[0].json()["roundNo"], 5) << "the step's own value wins";
    EXPECT_EQ(steps[1].json()["roundNo"], 2);
    EXPECT_EQ(steps[0].json()["standardMode"], "SEED_CYCLE");
    EXPECT_EQ(steps[0].json()["roundRootId"], "root");
    // The inherited keys come first, the step's own after them, then the plan and occurrence ids.
    std::vector<std::string> keys;
    for (const auto& [key, value] : steps[0].json().items()) {
        keys.push_back(key);
    }
    // The step's roundNo of 5 overwrites the inherited 2 in place, so the key keeps its early
    // position and appears once. canceledAt is among the inherited keys even though this plan has
    // none. The comparison relies on Json keeping insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"standardMode", "roundRootId", "roundNo", "canceledAt", "stepId",
                                              "seedId", "planId", "occurrenceId"}));
}

TEST(PracticePlanTest, MatchesSlotsComparesIdsTimesAndSeeds) {
    const Json slots = Json::array({{{"slotId", "a"}, {"scheduledAt", 100}, {"seedId", 1}},
                                    {{"slotId", "b"}, {"scheduledAt", 200}}});
    const PracticePlan withSlots(plan({{"slots", slots}}));
    // The slots are given in reverse, so matching goes by content and not by position.
    EXPECT_TRUE(withSlots.matchesSlots({slots[1], slots[0]}));
    EXPECT_FALSE(withSlots.matchesSlots({slots[0]})) << "counts differ although the slot matches";
    EXPECT_FALSE(withSlots.matchesSlots({slots[0], Json{{"slotId", "b"}, {"scheduledAt", 200}, {"seedId", nullptr}}}))
        << "an absent seed differs from a null one";
    // One millisecond of difference in the time is enough to break the match.
    EXPECT_FALSE(withSlots.matchesSlots({slots[0], Json{{"slotId", "b"}, {"scheduledAt", 201}}}));
}

TEST(PracticeExecutionStatusTest, NeedsTheListOfIdsAndTheConflictFlag) {
    const PracticeExecutionStatus status = PracticeExecutionStatus::fromJson(
        Json{{"activePlanId", "p1"}, {"activePlanIds", {"p1", "p2"}}, {"hasConflict", true}});
    EXPECT_EQ(status.activePlanIds, (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
    EXPECT_TRUE(status.hasConflict);
    // An id that is a number is refused, not turned into text, unlike a plan's goalId.
    EXPECT_THROW(PracticeExecutionStatus::fromJson(Json{{"activePlanIds", {1}}, {"hasConflict", false}}), TypeError);
    // The conflict flag has no default: a status without it is refused even when no plan is
    // active.
    EXPECT_THROW(PracticeExecutionStatus::fromJson(Json{{"activePlanIds", Json::array()}}), TypeError);
}

TEST(PracticeTimeTest, ScheduledTimesNameTheNearDaysInTheirLanguage) {
    const qint64 now = kJan2Start + 9 * kHour;  // 2026-01-02 09:00 at UTC+8
    // This is 3 January 07:30, only 22.5 hours after now. It is still "Tomorrow" because the words
    // count calendar days at UTC+8, not spans of 24 hours.
    const qint64 tomorrow = kJan2Start + PracticeScheduleRules::dayMs + 7 * kHour + 30 * kMinute;
    EXPECT_EQ(practiceScheduledTime(test::english(), tomorrow, now), QStringLiteral("Tomorrow 07:30"));
    EXPECT_EQ(practiceScheduledTime(test::simplified(), now + 2 * PracticeScheduleRules::dayMs, now),
              QStringLiteral("后天 09:00"));
    EXPECT_EQ(practiceScheduledTime(test::traditional(), now + 2 * PracticeScheduleRules::dayMs, now),
              QStringLiteral("後天 09:00"));
    // Midnight of the current day lies nine hours before now and is still "Today", so a time
    // already past keeps the word as long as the date matches.
    EXPECT_EQ(practiceScheduledTime(test::english(), kJan2Start, now), QStringLiteral("Today 00:00"));
    // Yesterday is a date, not a word; a date in another year carries the year.
    const QString yesterday = practiceScheduledTime(test::english(), now - PracticeScheduleRules::dayMs, now);
    EXPECT_EQ(yesterday, QStringLiteral("Jan 1 09:00"));
    EXPECT_EQ(practiceScheduledTime(test::english(), now - 3 * PracticeScheduleRules::dayMs, now),
              QStringLiteral("Dec 30, 2025 09:00"));
}

TEST(PracticeTimeTest, PracticeTimesAreTheBusinessDateAndTime) {
    // 2026-03-06T16:30Z is 00:30 on 7 March at UTC+8, whatever the device's zone.
    EXPECT_EQ(practiceTime(test::english(), at("2026-03-06T16:30:00.000Z")), QStringLiteral("Mar 7, 2026 00:30"));
    // The third argument leaves out the clock time and keeps the date.
    EXPECT_EQ(practiceTime(test::english(), at("2026-03-06T16:30:00.000Z"), true), QStringLiteral("Mar 7, 2026"));
    EXPECT_EQ(practiceTime(test::simplified(), at("2026-03-06T16:30:00.000Z"), true), QStringLiteral("2026年3月7日"));
}

}  // namespace
}  // namespace practice_models_test
}  // namespace verdane
