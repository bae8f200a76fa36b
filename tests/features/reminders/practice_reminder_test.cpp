// The reminders built from the plans (a table per plan kind) and their
// replacement in the desktop schedule: expanded, capped at 60 and kept to
// the reserved ids.
#include "core/platform/platform_channel.h"
#include "features/reminders/domain/practice_reminder.h"
#include "features/reminders/infrastructure/practice_reminder_service.h"
#include "runner/desktop_notifications.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kHour = 3'600'000;
// 2025-12-06 06:00 in UTC+8.
constexpr qint64 kDayStart = 1'764'950'400'000;
// kDayStart is midnight of 6 December 2025 in UTC+8 (16:00 UTC the day before), so now is 06:00
// that morning. Slots at minute 480 (08:00) and 1200 (20:00) therefore still lie ahead today, and
// day 0 counts in the expected reminders.
constexpr qint64 kNow = kDayStart + 6 * kHour;

// Only item version v1 and seeds 1 and 2 have names here, so a test reaches the fallback to
// another name by using any other id, as it does with seed 11. Fields not named in the initializer
// keep their defaults; tests that need another user or a leftOut list change the returned value.
PracticeReminderInputs inputs(std::vector<Json> plans) {
    return PracticeReminderInputs{
        .bodyTemplate = [](const QString& name) { return QStringLiteral("Time to record “") + name + QStringLiteral("”"); },
        .itemNames = {{QStringLiteral("v1"), QStringLiteral("Breathing")}},
        .now = kNow,
        .plans = std::move(plans),
        .seedNames = {{1, QStringLiteral("Patience")}, {2, QStringLiteral("Courage")}},
        .practiceName = QStringLiteral("Var-iruzu Rido"),
        .userId = QStringLiteral("u1"),
    };
}

Json customPlan(Json steps, const char* status = "ACTIVE") {
    return Json{{"planId", "c1"}, {"name", "Evening"}, {"status", status}, {"type", "CUSTOM"}, {"steps", std::move(steps)}};
}

// The entries of extra are assigned last, so they replace a default as well as add to it:
// {"status", "COMPLETED"} turns the pending step into a completed one.
Json step(const char* id, qint64 at, Json extra = Json::object()) {
    Json s{{"stepId", id}, {"scheduledAt", at}, {"status", "PENDING"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        s[it.key()] = it.value();
    }
    return s;
}

// A legacy daily plan with slots at the given minutes of the business day, and
// pending occurrences of each slot on the days [0, days) from today, but `skip`.
Json legacyDaily(std::vector<int> minutes, int days, std::optional<std::pair<int, int>> skip = std::nullopt,
                 qint64 slotStart = kDayStart - kDay) {
    // The span of days decides what the plan can become. reminderThrough lies 14 days after
    // kDayStart, so days = 14 fills the window with days 0 to 13, while a smaller number or a
    // skipped day leaves a gap.
    Json slots = Json::array();
    Json occurrences = Json::array();
    for (size_t s = 0; s < minutes.size(); ++s) {
        const std::string slotId = "s" + std::to_string(s);
        // With the default slotStart the slot began yesterday, before the window opens. Its seed
        // is 2 and that of its occurrences is 1, so a body shows which of the two it was taken
        // from.
        slots.push_back(Json{{"slotId", slotId}, {"scheduledAt", slotStart + minutes[s] * 60'000}, {"seedId", 2}});
        for (int d = 0; d < days; ++d) {
            if (skip && skip->first == int(s) && skip->second == d) {
                continue;
            }
            // For minute 480 and d = 3 this is 08:00 on the fourth day, with the id o0-3. The time
            // of day equals that of the slot, which is what lets an occurrence count as the slot's
            // own.
            const qint64 at = kDayStart + d * kDay + minutes[s] * 60'000;
            occurrences.push_back(Json{{"occurrenceId", "o" + std::to_string(s) + "-" + std::to_string(d)},
                                       {"slotId", slotId},
                                       {"scheduledAt", at},
                                       {"status", "PENDING"},
                                       {"seedId", 1}});
        }
    }
    return Json{{"planId", "L1"},
                {"name", "Six periods"},
                {"status", "ACTIVE"},
                {"type", "STANDARD"},
                {"standardMode", "LEGACY_CONTINUOUS"},
                {"scheduleMode", "DAILY"},
                {"slots", slots},
                {"reminderOccurrences", occurrences},
                {"reminderThrough", kDayStart + 14 * kDay}};
}

// Writes the two flags behind the key, so that one list comparison checks the order, the identity
// and the kind of the reminders. A template reads "L1:s0 daily", an occurrence that belongs to a
// limited window "o0-0 windowed", and a plain reminder is its bare key.
QStringList keysOf(const std::vector<PracticeReminder>& reminders) {
    QStringList keys;
    for (const PracticeReminder& r : reminders) {
        keys << r.key + (r.daily ? QStringLiteral(" daily") : QString()) + (r.windowed ? QStringLiteral(" windowed") : QString());
    }
    return keys;
}

// Each row gives plans and the keys expected from them in exact order. The legacy rows turn on
// coverage: a daily slot becomes one repeating template only when every day up to the window's end
// has its occurrence, and otherwise each occurrence is listed by itself.
TEST(PracticeReminderBuildTest, EachPlanKindGivesItsReminders) {
    Json cycle = customPlan(Json::array({step("k1", kNow + 5, {{"seedId", 11}, {"stepNo", 3}})}));
    cycle["type"] = "STANDARD";
    cycle["standardMode"] = "SEED_CYCLE";
    cycle["roundRootId"] = "r0";
    cycle["roundNo"] = 2;
    // Leaving DAILY is the only change to this plan, and it is enough to rule out templates. Its
    // occurrences also come without the windowed flag that those of a daily plan carry.
    Json legacyOther = legacyDaily({480}, 2);
    legacyOther["scheduleMode"] = "ONCE";
    // All 14 days are present here, so the absent window end is the only reason for the 14 single
    // reminders expected below.
    Json withoutThrough = legacyDaily({480}, 14);
    withoutThrough.erase("reminderThrough");
    struct Case {
        const char* name;
        std::vector<Json> plans;
        QStringList keys;
    };
    const std::vector<Case> cases{
        {"at now none, a millisecond later one",
         {customPlan(Json::array({step("a", kNow), step("b", kNow + 1)}))},
         {QStringLiteral("b")}},
        {"not active", {customPlan(Json::array({step("a", kNow + 1)}), "COMPLETED")}, {}},
        {"only pending steps", {customPlan(Json::array({step("a", kNow + 1, {{"status", "COMPLETED"}})}))}, {}},
        {"calendar step keyed by its allocation",
         {customPlan(Json::array({step("a", kNow + 1, {{"calendarAllocationId", "al1"}})}))},
         {QStringLiteral("al1 windowed")}},
        {"seed cycle", {cycle}, {QStringLiteral("k1")}},
        {"two slots fully covered: two templates", {legacyDaily({480, 1200}, 14)},
         {QStringLiteral("L1:s0 daily"), QStringLiteral("L1:s1 daily")}},
        {"a missing day: every occurrence instead", {legacyDaily({480}, 14, std::pair{0, 3})},
         [] {
             QStringList keys;
             for (int d = 0; d < 14; ++d) {
                 // Day 3 is the one that legacyDaily skipped. One gap costs the whole slot its
                 // template, so 13 single reminders stand in for it, o0-0 to o0-13 without o0-3.
                 if (d != 3) {
                     keys << QStringLiteral("o0-%1 windowed").arg(d);
                 }
             }
             return keys;
         }()},
        {"no window end: never a template", {withoutThrough},
         [] {
             QStringList keys;
             for (int d = 0; d < 14; ++d) {
                 keys << QStringLiteral("o0-%1 windowed").arg(d);
             }
             return keys;
         }()},
        {"a slot that starts later", {legacyDaily({480}, 1, std::nullopt, kDayStart + 5 * kDay)},
         {QStringLiteral("o0-0 windowed")}},
        {"other legacy plans: their occurrences", {legacyOther}, {QStringLiteral("o0-0"), QStringLiteral("o0-1")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keysOf(PracticeReminder::build(inputs(c.plans))), c.keys) << c.name;
    }
}

TEST(PracticeReminderBuildTest, TitlesBodiesAndPayloadsInTheirOrder) {
    // The step has both an allocation and an item with a known name, and the allocation wins:
    // title and body use the practice name, and neither "Evening" nor "Breathing" appears.
    const std::vector<PracticeReminder> calendar = PracticeReminder::build(inputs(
        {customPlan(Json::array({step("a", kNow + 1, {{"calendarAllocationId", "al1"}, {"itemVersionId", "v1"}})}))}));
    ASSERT_EQ(calendar.size(), 1u);
    EXPECT_EQ(calendar[0].title, QStringLiteral("Var-iruzu Rido"));
    EXPECT_EQ(calendar[0].body, QStringLiteral("Time to record “Var-iruzu Rido”"));
    EXPECT_EQ(QString::fromStdString(calendar[0].payload),
              QStringLiteral("{\"userId\":\"u1\",\"planId\":\"c1\",\"occurrenceId\":\"a\",\"type\":\"CUSTOM\","
                             "\"calendarAllocationId\":\"al1\"}"));
    // The time is kNow + 1 = 1764972000001. The 18 characters before it leave room for 12 of its
    // 13 digits, so the final 1 is cut off and the check covers the field order and the start of
    // the time.
    EXPECT_EQ(json::dump(calendar[0].toJson()).left(30), QStringLiteral("{\"key\":\"al1\",\"at\":176497200000"));

    // The same step without its allocation: now the plan names the title and the item version
    // names the body.
    const std::vector<PracticeReminder> item =
        PracticeReminder::build(inputs({customPlan(Json::array({step("a", kNow + 1, {{"itemVersionId", "v1"}})}))}));
    EXPECT_EQ(item[0].title, QStringLiteral("Evening"));
    EXPECT_EQ(item[0].body, QStringLiteral("Time to record “Breathing”"));

    Json cycle = customPlan(Json::array({step("k1", kNow + 5, {{"seedId", 11}, {"stepNo", 3}})}));
    cycle["type"] = "STANDARD";
    cycle["standardMode"] = "SEED_CYCLE";
    cycle["roundRootId"] = "r0";
    cycle["roundNo"] = 2;
    // A seed cycle is a STANDARD plan, but its payload adds the mode, the round and the step's
    // number and seed. The fields are compared as text, so their order counts too.
    const std::vector<PracticeReminder> seed = PracticeReminder::build(inputs({cycle}));
    EXPECT_EQ(seed[0].body, QStringLiteral("Time to record “Var-iruzu Rido”")) << "seed 11 has no name";
    EXPECT_EQ(QString::fromStdString(seed[0].payload),
              QStringLiteral("{\"userId\":\"u1\",\"planId\":\"c1\",\"occurrenceId\":\"k1\",\"type\":\"STANDARD\","
                             "\"standardMode\":\"SEED_CYCLE\",\"roundRootId\":\"r0\",\"roundNo\":2,\"stepNo\":3,"
                             "\"seedId\":11}"));

    const std::vector<PracticeReminder> daily = PracticeReminder::build(inputs({legacyDaily({480}, 14)}));
    ASSERT_EQ(daily.size(), 1u);
    // A template's time is the next one due, today at 08:00 (480 minutes after kDayStart), and not
    // the slot's stored time, which is yesterday's.
    EXPECT_EQ(daily[0].at, kDayStart + 480 * 60'000);
    EXPECT_EQ(daily[0].body, QStringLiteral("Time to record “Courage”")) << "the slot's seed";
    // A template stands for many occurrences, so its payload names the slot and has no
    // occurrenceId.
    EXPECT_EQ(QString::fromStdString(daily[0].payload),
              QStringLiteral("{\"userId\":\"u1\",\"planId\":\"L1\",\"slotId\":\"s0\",\"type\":\"STANDARD\"}"));
}

// The payloads are written as text: each must read exactly as the dump of the
// ordered object of the same fields, whatever the plans hold in them.
TEST(PracticeReminderBuildTest, PayloadTextsAreTheDumpsOfTheirObjects) {
    // Eight texts come first, then numbers at the limits of their types, reals, and the remaining
    // JSON kinds. The literal with invalid UTF-8 is split in two because a hex escape takes in
    // every hex digit after it: unsplit, the b would be read as part of \xfe.
    const std::vector<std::pair<const char*, Json>> values{
        {"empty text", ""},
        {"quote", "a\"b"},
        {"backslash", "c:\\d"},
        {"control characters", "t\tn\nr\rb\bf\f\x01\x1f"},
        {"delete", "\x7f"},
        {"slash", "a/b"},
        {"non-ASCII", "计划 é 😀"},
        {"invalid UTF-8", "a\xff\xfe" "b\xe4\xb8"},
        {"zero", 0},
        {"negative", -42},
        {"largest", std::numeric_limits<qint64>::max()},
        {"smallest", std::numeric_limits<qint64>::min()},
        {"unsigned", std::numeric_limits<quint64>::max()},
        {"integral real", 3.0},
        {"fraction", 0.1},
        {"large real", 1e21},
        {"negative zero", -0.0},
        {"true", true},
        {"false", false},
        {"null", nullptr},
        {"list", Json::array({1, "x", nullptr})},
        {"map", Json::object({{"k", Json::object({{"n", Json::array()}})}})},
    };
    // What the builder itself passes through a QString on the way.
    const auto viaText = [](const Json& value) { return json::toStd(json::toQt(value.get<std::string>())); };
    struct Kind {
        const char* name;
        // Set for the kinds whose expected object is built with viaText, or whose value has to
        // become a QString user id. Both call get<std::string>(), which throws on a JSON value
        // that is not a string.
        bool textsOnly;
        // The plan holding the value, the user, and the payload's fields in their order.
        std::function<std::tuple<Json, QString, Json>(const Json& value)> make;
    };
    // Each maker puts the value into one place of a plan that yields exactly one reminder, and
    // lists the expected fields in payload order. The kinds differ in what null does: it can be
    // replaced, left out or written as null. Where the id passes through a QString, the
    // expectation makes the same round trip, since that can alter invalid UTF-8.
    const std::vector<Kind> kinds{
        {"step occurrence id", false,
         [](const Json& v) {
             // A null occurrenceId counts as absent, and the step's own id "a" takes its place.
             // Other values, among them 0, false and the empty text, are kept as they are.
             return std::tuple{customPlan(Json::array({step("a", kNow + 1, {{"occurrenceId", v}})})), QStringLiteral("u1"),
                               Json{{"userId", "u1"}, {"planId", "c1"}, {"occurrenceId", v.is_null() ? Json("a") : v},
                                    {"type", "CUSTOM"}}};
         }},
        {"step id", false,
         [](const Json& v) {
             // Written out by hand because step() takes the id as a C string and could not hold a
             // number or a list. A null step id has nothing to fall back on and is written as
             // null.
             return std::tuple{customPlan(Json::array({Json{{"stepId", v}, {"scheduledAt", kNow + 1}, {"status", "PENDING"}}})),
                               QStringLiteral("u1"),
                               Json{{"userId", "u1"}, {"planId", "c1"}, {"occurrenceId", v}, {"type", "CUSTOM"}}};
         }},
        {"calendar allocation", false,
         [](const Json& v) {
             Json expected{{"userId", "u1"}, {"planId", "c1"}, {"occurrenceId", "a"}, {"type", "CUSTOM"}};
             // Only null drops the field. 0, false and the empty text are still allocations and
             // must appear in the payload.
             if (!v.is_null()) {
                 expected["calendarAllocationId"] = v;
             }
             return std::tuple{customPlan(Json::array({step("a", kNow + 1, {{"calendarAllocationId", v}})})),
                               QStringLiteral("u1"), expected};
         }},
        {"seed cycle fields", false,
         [](const Json& v) {
             // One value fills four fields at once. None of them is dropped when null, unlike the
             // allocation above, so the expected object always has all nine fields.
             Json plan = customPlan(Json::array({step("k1", kNow + 5, {{"seedId", v}, {"stepNo", v}})}));
             plan["type"] = "STANDARD";
             plan["standardMode"] = "SEED_CYCLE";
             plan["roundRootId"] = v;
             plan["roundNo"] = v;
             return std::tuple{plan, QStringLiteral("u1"),
                               Json{{"userId", "u1"}, {"planId", "c1"}, {"occurrenceId", "k1"}, {"type", "STANDARD"},
                                    {"standardMode", "SEED_CYCLE"}, {"roundRootId", v}, {"roundNo", v}, {"stepNo", v},
                                    {"seedId", v}}};
         }},
        {"daily template slot", false,
         [](const Json& v) {
             Json plan = legacyDaily({480}, 14);
             plan["slots"][0]["slotId"] = v;
             // The occurrences must carry the same id as their slot. Otherwise they would no
             // longer cover it, and no template with this slotId would be built.
             for (Json& occurrence : plan["reminderOccurrences"]) {
                 occurrence["slotId"] = v;
             }
             return std::tuple{plan, QStringLiteral("u1"),
                               Json{{"userId", "u1"}, {"planId", "L1"}, {"slotId", v}, {"type", "STANDARD"}}};
         }},
        {"daily occurrence id", true,
         [&viaText](const Json& v) {
             // One day out of 14 leaves the slot uncovered, so the plan gives its single
             // occurrence and not a template. On this path the id is text, hence viaText in the
             // expectation.
             Json plan = legacyDaily({480}, 1);
             plan["reminderOccurrences"][0]["occurrenceId"] = v;
             return std::tuple{plan, QStringLiteral("u1"),
                               Json{{"userId", "u1"}, {"planId", "L1"}, {"occurrenceId", viaText(v)}, {"type", "STANDARD"}}};
         }},
        {"other legacy occurrence id", false,
         [](const Json& v) {
             Json plan = legacyDaily({480}, 1);
             // Once the plan is not DAILY, the occurrence id keeps its JSON type: 0 is written as
             // 0 and null as null. That is why this kind runs through all the values and the one
             // before it only through texts.
             plan["scheduleMode"] = "ONCE";
             plan["reminderOccurrences"][0]["occurrenceId"] = v;
             return std::tuple{plan, QStringLiteral("u1"),
                               Json{{"userId", "u1"}, {"planId", "L1"}, {"occurrenceId", v}, {"type", "STANDARD"}}};
         }},
        {"user and plan ids", true,
         [&viaText](const Json& v) {
             Json plan = customPlan(Json::array({step("a", kNow + 1)}));
             plan["planId"] = v;
             return std::tuple{plan, json::toQt(v.get<std::string>()),
                               Json{{"userId", viaText(v)}, {"planId", viaText(v)}, {"occurrenceId", "a"}, {"type", "CUSTOM"}}};
         }},
    };
    // Six kinds take all 22 values and two take only the eight texts, which makes 148 payloads.
    // The kind and value names in the messages tell which pair failed.
    for (const Kind& kind : kinds) {
        for (const auto& [valueName, value] : values) {
            if (kind.textsOnly && !value.is_string()) {
                continue;
            }
            const auto [plan, user, expected] = kind.make(value);
            PracticeReminderInputs given = inputs({plan});
            given.userId = user;
            const std::vector<PracticeReminder> built = PracticeReminder::build(given);
            // Fatal on purpose: built[0] is read next and would be out of bounds if the plan gave
            // no reminder.
            ASSERT_EQ(built.size(), 1u) << kind.name << ", " << valueName;
            // The replace handler is needed for the invalid UTF-8 value, on which a default dump
            // throws. The false before it keeps non-ASCII characters as they are, so the payload
            // must not escape them either.
            EXPECT_EQ(built[0].payload, expected.dump(-1, ' ', false, Json::error_handler_t::replace))
                << kind.name << ", " << valueName;
        }
    }
}

// Occurrences waiting offline as done have no reminder; a null among them
// stands for the reminders without an occurrence, the daily templates.
TEST(PracticeReminderBuildTest, LeavesOutTheOccurrencesGiven) {
    const std::vector<Json> plans{customPlan(Json::array({step("a", kNow + 1), step("b", kNow + 2)})),
                                  legacyDaily({480}, 14)};
    struct Case {
        const char* name;
        std::vector<Json> leftOut;
        QStringList keys;
    };
    // A step without an occurrenceId is left out by its step id. An id that matches nothing, such
    // as "unknown", has no effect, and null takes away the template but neither of the steps.
    const std::vector<Case> cases{
        {"nothing", {}, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("L1:s0 daily")}},
        {"a step", {"a", "unknown"}, {QStringLiteral("b"), QStringLiteral("L1:s0 daily")}},
        {"null: the templates", {nullptr}, {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case& c : cases) {
        PracticeReminderInputs given = inputs(plans);
        given.leftOut = c.leftOut;
        QStringList keys = keysOf(PracticeReminder::build(given));
        // Both sides are sorted because only the set of keys matters in this test; the order is
        // checked in the tests above.
        keys.sort();
        QStringList expected = c.keys;
        expected.sort();
        EXPECT_EQ(keys, expected) << c.name;
    }
}

TEST(PracticeReminderBuildTest, ASlotWithSecondsIsMatchedAtTheMinute) {
    Json plan = legacyDaily({480}, 14);
    // The slot moves to 08:00:42 while its occurrences stay at 08:00:00. A comparison to the
    // millisecond would find no covered day and give 14 single reminders in place of the template.
    plan["slots"][0]["scheduledAt"] = plan["slots"][0]["scheduledAt"].get<qint64>() + 42'000;
    EXPECT_EQ(keysOf(PracticeReminder::build(inputs({plan}))), QStringList{QStringLiteral("L1:s0 daily")});
}

TEST(PracticeReminderBuildTest, AMissingRequiredValueFails) {
    // Built without step(), which always adds a status. The plan has to fail as a whole: silently
    // skipping the step would lose a reminder without a trace.
    Json plan = customPlan(Json::array({Json{{"stepId", "a"}, {"scheduledAt", kNow + 1}}}));
    EXPECT_ANY_THROW(PracticeReminder::build(inputs({plan}))) << "a step without status";
}

// Runs the service on a real DesktopNotifications whose schedule file lies in a temporary
// directory. Both read a clock fixed at kNow, so whether a time has passed does not depend on when
// the test runs.
class PracticeReminderServiceTest : public ::testing::Test {
protected:
    PracticeReminderServiceTest() {
        // No connection was opened under the name "no-bus", so QDBusConnection gives a
        // disconnected one and these tests need no session bus. The manual timers fire only when
        // advanced, so no entry comes due during a test.
        notifications_ = std::make_shared<DesktopNotifications>(DesktopNotificationSettings{
            .scheduleFile = dir_.filePath(QStringLiteral("s.json")),
            .bus = QDBusConnection(QStringLiteral("no-bus")),
            .clock = [] { return kNow; },
            .timers = std::make_shared<ManualTimers>()});
        service_ = std::make_shared<PracticeReminderService>(notifications_, messenger_, [] { return kNow; });
    }

    static PracticeReminder reminder(const QString& key, qint64 at, bool daily) {
        return PracticeReminder{key, QStringLiteral("t"), QStringLiteral("b"), at, daily, false,
                                "{\"userId\":\"u1\"}"};
    }

    // Declared first and so destroyed last among the members: the directory is still there while
    // the members below it are released.
    QTemporaryDir dir_;
    std::shared_ptr<PlatformMessenger> messenger_ = std::make_shared<PlatformMessenger>();
    std::shared_ptr<DesktopNotifications> notifications_;
    std::shared_ptr<PracticeReminderService> service_;
};

// Each replace() takes the place of everything the previous one scheduled, so the four calls build
// on one another. The entry with id 1 lies outside the reserved ids and has to survive all of
// them.
TEST_F(PracticeReminderServiceTest, ReplacesTheReservedBlockWithAtMostSixty) {
    // Something outside the block stays.
    await(notifications_->schedule(1, QStringLiteral("other"), {}, kNow + kDay, {}));
    std::vector<PracticeReminder> templates;
    for (int i = 0; i < 5; ++i) {
        templates.push_back(reminder(QStringLiteral("p:%1").arg(i), kNow + kHour + i * 60'000, true));
    }
    const Json five = await(service_->replace(QStringLiteral("u1"), templates));
    // Five templates expand to 14 days each, 70 in total. The 60 earliest are kept, which is 12
    // full days of five, so the last one is template 4 on day 11: an hour from now plus 11 days
    // and 4 minutes.
    EXPECT_EQ(five, (Json{{"scheduled", 60}, {"total", 70}, {"needsRefresh", true},
                          {"through", kNow + kHour + 11 * kDay + 4 * 60'000}}));
    // The 60 reminders and the entry with id 1.
    EXPECT_EQ(notifications_->entries().size(), 61u);

    const Json one = await(service_->replace(QStringLiteral("u1"), {reminder(QStringLiteral("p"), kNow + kDay, true)}));
    EXPECT_EQ(one["scheduled"], 14);
    // Nothing was cut here, 14 being far below 60. A daily template still asks for a refresh,
    // because its expansion ends after 14 days and has to be continued.
    EXPECT_EQ(one["needsRefresh"], true);
    std::vector<qint64> times;
    for (const DesktopNotifications::Entry& entry : notifications_->entries()) {
        // The reserved ids start at 740000, so this passes over the entry with id 1.
        if (entry.id >= 740000) {
            times.push_back(entry.at);
        }
    }
    ASSERT_EQ(times.size(), 14u);
    // The first is due a day from now and 13 more follow, which puts the last at kNow + 14 days.
    EXPECT_EQ(times.back(), kNow + 14 * kDay);

    const Json single = await(service_->replace(QStringLiteral("u1"), {reminder(QStringLiteral("x"), kNow + 5, false)}));
    // A reminder that does not repeat and fits under the cap leaves nothing to continue, so no
    // refresh is asked for.
    EXPECT_EQ(single, (Json{{"scheduled", 1}, {"total", 1}, {"needsRefresh", false}, {"through", kNow + 5}}));

    // A time that passed while the list was built is left out, not a failure.
    const Json passed = await(service_->replace(QStringLiteral("u1"), {reminder(QStringLiteral("y"), kNow, false)}));
    // A time equal to now already counts as passed. It is missing from the total as well, and with
    // nothing scheduled there is no last time to report, so through is null.
    EXPECT_EQ(passed, (Json{{"scheduled", 0}, {"total", 0}, {"needsRefresh", false}, {"through", nullptr}}));
    // The call that scheduled nothing still cleared the block: reminder x of the previous call is
    // gone too.
    ASSERT_EQ(notifications_->entries().size(), 1u);
    EXPECT_EQ(notifications_->entries()[0].id, 1);
}

TEST_F(PracticeReminderServiceTest, OpenReminderCallsReachTheOpenHandlerAsMaps) {
    std::vector<Json> opened;
    service_->setOnOpen([&opened](Json payload) { opened.push_back(std::move(payload)); });
    // The handler is set before initialize(), and the calls from the platform side come after it,
    // so that the service is ready to receive them.
    await(service_->initialize());
    await(messenger_->invokeApp(QStringLiteral("com.hollowmere.verdane/features"), QStringLiteral("openReminder"),
                                QStringLiteral("{\"userId\":\"u1\",\"planId\":\"p\",\"type\":\"CUSTOM\"}")));
    await(messenger_->invokeApp(QStringLiteral("com.hollowmere.verdane/features"), QStringLiteral("openReminder"),
                                QStringLiteral("not json")));
    // Only the first call reached the handler, already parsed from its text into an object. The
    // text that is not JSON is dropped, and its await returns normally, so the caller sees no
    // error.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["planId"], "p");
    EXPECT_FALSE(service_->calendarSupported());
    // Calendar synchronization is refused with an error rather than reported as done, in keeping
    // with calendarSupported() being false.
    EXPECT_ANY_THROW(await(service_->synchronizeCalendar(QStringLiteral("u1"), {})));
}

}  // namespace
}  // namespace verdane::test
