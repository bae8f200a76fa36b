/*
 * Pins the practice rules with Google Test by feeding JSON-built models to free functions and
 * comparing the texts, time windows, refusals and request bodies they return. Rules that depend on
 * the current time receive it as an argument, so the clock of the machine plays no part in the
 * expected values. Instants are written in UTC while the expected dates follow UTC+8, which is why
 * several inputs sit near 16:00 UTC, where the local day changes. The small helpers build plans,
 * steps and configuration items with just the fields a case cares about. The tests share no
 * mutable state and can run in any order.
 */
#include "features/practice/domain/practice_achievement_rules.h"
#include "features/practice/domain/practice_configuration_rules.h"
#include "features/practice/domain/practice_hub_rules.h"
#include "features/practice/domain/practice_plan_editor_rules.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/domain/practice_seed_cycle_rules.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/platform/practice_invitation_url.h"
#include "core/localization/feature_text.h"
#include "core/messages/feature_message.h"
#include "tests/support/l10n_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace practice_hub_rules_test {
namespace {

using test::english;
using test::simplified;
using test::traditional;

// Milliseconds, the unit of every instant in these tests. The qint64 type keeps sums such as day +
// 23 * kHour in 64-bit arithmetic.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

// The trailing Z in the text makes Qt read it as UTC, so the result does not shift with the time
// zone of the machine. Parsing is not checked here, so a literal has to be well formed, with
// milliseconds as in 2026-03-06T00:00:00.000Z.
qint64 at(const char* isoUtc) {
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Lays the given fields over the defaults of an active STANDARD plan. A given key replaces the
// default whole, and keys that have no default, such as standardMode, stay absent unless a case
// sets them. The is_object() check lets plan({}) through: empty braces make a null Json, which
// update() would refuse, and the result is the bare defaults.
PracticePlan plan(Json json) {
    Json base{{"planId", "p"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"version", 1}, {"createdAt", 0}};
    if (json.is_object()) {
        base.update(json);
    }
    return PracticePlan(base);
}

// The first done steps count as completed because they carry a completedEntryId; the others lack
// the key altogether instead of holding null. Ids start at 0 and stepNo at 1, so seedSteps(10, 3)
// completes s0 to s2, which are steps 1 to 3.
Json seedSteps(int total, int done) {
    Json steps = Json::array();
    for (int i = 0; i < total; ++i) {
        Json step{{"stepId", "s" + std::to_string(i)}, {"stepNo", i + 1}};
        if (i < done) {
            step["completedEntryId"] = "e" + std::to_string(i);
        }
        steps.push_back(step);
    }
    return steps;
}

// The wording hangs on which keys are present. A STANDARD plan without standardMode reads as a
// legacy plan, so plan({}) is enough to get that text. The corrected-history note needs
// allItemsCompleted to be explicitly false; a completed plan without the key just reads as ended.
TEST(PracticePlanDescriptionTest, DescribesRoundsLegacyPlansAndCorrections) {
    const AppLocalizations zh = simplified();
    const AppLocalizations en = english();
    const PracticePlan cycle = plan({{"standardMode", "SEED_CYCLE"}, {"steps", seedSteps(10, 3)}});
    EXPECT_EQ(practicePlanDescription(zh, cycle), QStringLiteral("第 1 轮 · 进行中\n已完成 3 / 10 个种子"));
    EXPECT_EQ(practicePlanDescription(en, cycle), QStringLiteral("Round 1 · In Progress\n3 of 10 seeds completed"));
    EXPECT_EQ(practicePlanDescription(zh, plan({})), QStringLiteral("旧版持续计划 · 进行中"));
    const Json corrected{{"type", "CUSTOM"}, {"status", "COMPLETED"}, {"allItemsCompleted", false}};
    EXPECT_EQ(practicePlanDescription(zh, plan(corrected)), QStringLiteral("本轮已结束 · 历史记录已更正"));
    EXPECT_EQ(practicePlanDescription(zh, plan({{"type", "CUSTOM"}, {"status", "COMPLETED"}})), QStringLiteral("本轮已结束"));
    // A status without a text of its own comes back unchanged rather than as an empty string.
    EXPECT_EQ(practicePlanStatusText(zh, "PAUSED"), "PAUSED");
}

// The vectors are compared element by element, so the order of the actions is part of the
// expectation. The COMPLETED row sets neither type nor standardMode and therefore inherits
// STANDARD from plan(), which makes it the one row with the legacy note. Seed cycle rows lead with
// round, and the canceled one offers no repeat.
TEST(PracticePlanActionRowsTest, OffersWhatTheStatusAndModeAllow) {
    using A = PracticePlanAction;
    struct Case {
        Json plan;
        std::vector<A> actions;
        bool legacy;
    } cases[] = {
        {{{"status", "DRAFT"}, {"type", "CUSTOM"}}, {A::start, A::edit, A::cancel, A::stats}, false},
        {{{"status", "ACTIVE"}, {"type", "CUSTOM"}}, {A::edit, A::cancel, A::stats}, false},
        {{{"status", "COMPLETED"}}, {A::repeat, A::stats}, true},
        {{{"status", "CANCELED"}, {"standardMode", "SEED_CYCLE"}}, {A::round, A::stats}, false},
        {{{"status", "DRAFT"}, {"standardMode", "SEED_CYCLE"}}, {A::round, A::start, A::edit, A::cancel, A::stats}, false},
    };
    for (const Case& c : cases) {
        const PracticePlanActionRows rows = practicePlanActionRows(plan(c.plan));
        EXPECT_EQ(rows.actions, c.actions) << c.plan.dump();
        EXPECT_EQ(rows.legacyNote, c.legacy) << c.plan.dump();
    }
}

TEST(PracticePlanStartCheckTest, SpacingIsCheckedOnlyForDailyPlans) {
    // This is 08:00 at UTC+8. The second time is one hour later, 15 minutes short of the spacing
    // that a daily plan needs.
    const qint64 eight = at("2026-03-06T00:00:00.000Z");
    const Json close = Json::array({eight, eight + kHour});
    EXPECT_EQ(practicePlanStartCheck(plan({{"scheduleMode", "DAILY"}, {"scheduledAt", close}})),
              QStringLiteral("相邻时间点至少间隔 1 小时 15 分钟，包括跨日间隔"));
    // The same two times pass when scheduleMode is absent, so the start check does not assume a
    // daily plan. The editor's save check differs: it refuses close times on a plan without a
    // mode, as the table in the editor test shows.
    EXPECT_EQ(practicePlanStartCheck(plan({{"scheduledAt", close}})), std::nullopt);
    EXPECT_EQ(practicePlanStartCheck(plan({})), QStringLiteral("请设置至少一个时间点"));
}

TEST(PracticeEntryCardTextsTest, TitlesAndMarks) {
    const AppLocalizations en = english();
    // 16:30 UTC is 00:30 of the next day at UTC+8, so the card has to show 7 March although the
    // instant is written as 6 March.
    const qint64 created = at("2026-03-06T16:30:00.000Z");
    PracticeEntryCardTexts card = practiceEntryCardTexts(
        en, Json{{"item", {{"name", "Breath"}}}, {"createdAt", created}, {"status", "VOID"}, {"localPending", true}});
    EXPECT_EQ(card.title, "Breath");
    EXPECT_EQ(card.subtitle, "2026-03-07 · void · awaiting sync");
    // An item object without a name does not give an empty title; the general title takes its
    // place.
    card = practiceEntryCardTexts(en, Json{{"item", Json::object()}, {"createdAt", created}});
    EXPECT_EQ(card.title, "Practice records");
    // Just the lengths of the two arrays reach the title, so plain numbers can stand in for real
    // actions and commitments.
    card = practiceEntryCardTexts(simplified(), Json{{"actions", {1, 2}}, {"commitments", {1}}, {"createdAt", created}});
    EXPECT_EQ(card.title, QStringLiteral("2 条行为 · 1 条承诺"));
}

TEST(PracticeConfigurationTextsTest, SubtitleAndPendingLabels) {
    const AppLocalizations en = english();
    EXPECT_EQ(practiceConfigurationSubtitle(en, PracticeConfiguration::fromJson({{"currentVersionNo", 3}, {"archived", true}})),
              "Content version 3 · archived");
    // Archived counts when it is the boolean true. The string "yes" is neither taken as true nor
    // rejected, and the subtitle simply leaves the mark out.
    EXPECT_EQ(practiceConfigurationSubtitle(en, PracticeConfiguration::fromJson({{"currentVersionNo", 3}, {"archived", "yes"}})), "Content version 3");
    // The label is derived from the queued request itself: the name in its body if there is one, a
    // general label for a body that carries a file's text under "json", and another for a DELETE
    // without a body.
    EXPECT_EQ(practicePendingRequestLabel(en, Json{{"body", {{"name", "Mornings"}}}}), "Mornings");
    EXPECT_EQ(practicePendingRequestLabel(en, Json{{"body", {{"json", "{}"}}}}), "Practice actions");
    EXPECT_EQ(practicePendingRequestLabel(en, Json{{"method", "DELETE"}}), "Link changes");
}

TEST(SeedCycleRulesTest, StatusSentenceAndStepStates) {
    const AppLocalizations zh = simplified();
    // 10:00 at UTC+8, the scheduled time of the step below; the offsets from it place "now" on
    // either side of each limit.
    const qint64 ten = at("2026-03-06T02:00:00.000Z");
    EXPECT_EQ(seedCycleStatusSentence(zh, plan({{"status", "CANCELED"}, {"standardMode", "SEED_CYCLE"}}), ten).sentence,
              QStringLiteral("已取消"));
    // Here the correction is returned in a field of its own and the sentence stays the plain ended
    // text, whereas practicePlanDescription joins both into one line.
    const SeedCycleStatusSentence corrected = seedCycleStatusSentence(
        zh, plan({{"status", "COMPLETED"}, {"allItemsCompleted", false}, {"standardMode", "SEED_CYCLE"}}), ten);
    EXPECT_EQ(corrected.sentence, QStringLiteral("本轮已结束"));
    EXPECT_FALSE(corrected.correctedNote.isEmpty());
    EXPECT_TRUE(seedCycleStatusSentence(zh, plan({{"status", "DRAFT"}, {"standardMode", "SEED_CYCLE"}}), ten)
                    .sentence.startsWith(QStringLiteral("开始后将安排十次践行")));

    const PracticeOccurrence step(Json{{"stepId", "s1"}, {"stepNo", 1}, {"seedId", 2}, {"scheduledAt", ten}});
    using Tap = SeedCycleStepState::Tap;
    // Fourteen minutes before the scheduled time the step already waits for a record. At sixteen
    // minutes before, it still announces when it opens, and a tap leads to learning instead of
    // recording.
    EXPECT_EQ(seedCycleStepState(zh, step, false, std::nullopt, ten - 14 * kMinute).status, QStringLiteral("等待记录"));
    const SeedCycleStepState early = seedCycleStepState(zh, step, false, std::nullopt, ten - 16 * kMinute);
    EXPECT_TRUE(early.status.endsWith(QStringLiteral(" 开放填写")));
    EXPECT_EQ(early.tap, Tap::learning);
    // One millisecond past the hour after the scheduled time is enough to miss the on-time window.
    // The tap stays on record because a late entry is still accepted while the round runs.
    const SeedCycleStepState late = seedCycleStepState(zh, step, false, std::nullopt, ten + kHour + 1);
    EXPECT_EQ(late.status, QStringLiteral("错过按时窗口 · 仍可补记"));
    EXPECT_EQ(late.tap, Tap::record);
    // Same instant as the late case, with just the third argument changed: once the round has
    // ended, late recording is no longer offered and the tap falls back to learning.
    const SeedCycleStepState ended = seedCycleStepState(zh, step, true, std::nullopt, ten + kHour + 1);
    EXPECT_EQ(ended.status, QStringLiteral("本轮已结束"));
    EXPECT_EQ(ended.tap, Tap::learning);

    // Both entries are pending and point at the step through occurrenceId, which holds the stepId.
    // The void one comes first, so a search that took the first match would return the wrong
    // entry.
    const std::vector<Json> entries{
        Json{{"entryId", "void"}, {"localPending", true}, {"status", "VOID"}, {"occurrenceId", "s1"}},
        Json{{"entryId", "local"}, {"localPending", true}, {"status", "ACTIVE"}, {"occurrenceId", "s1"}}};
    const std::optional<Json> pending = seedCycleStepPendingEntry(entries, step);
    // ASSERT stops the test here if nothing was found, since the next line dereferences the
    // optional.
    ASSERT_TRUE(pending);
    EXPECT_EQ((*pending)["entryId"], "local");  // a void entry records nothing
    // A pending entry takes precedence over the time-based states: at the scheduled time itself
    // the step reads as recorded, and the tap opens that entry by its id.
    const SeedCycleStepState queued = seedCycleStepState(zh, step, false, pending, ten);
    EXPECT_EQ(queued.status, QStringLiteral("已记录 · 待同步"));
    EXPECT_EQ(queued.entryId, QStringLiteral("local"));
    EXPECT_EQ(queued.tap, Tap::openEntry);
}

TEST(PracticePlanEditorRulesTest, SlotsTimesAndTheSaveChecks) {
    const qint64 day = at("2026-03-05T16:00:00.000Z");  // 6 March 00:00 at UTC+8
    // A plan in the older shape, with times in scheduledAt and one seedId for the whole plan. The
    // editor turns each time into a slot, and here the plan's seedId moves onto the single slot.
    const PracticePlan legacy = plan({{"scheduledAt", {day + 8 * kHour}}, {"seedId", 4}, {"status", "ACTIVE"}});
    const std::vector<PracticePlanSlot> slots = practicePlanEditorSlots(PracticeType::standard, legacy);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].toJson(), (Json{{"scheduledAt", day + 8 * kHour}, {"seedId", 4}}));
    // Without a mode the text is just the clock time, while ONCE adds the date because the slot
    // stands for one particular day.
    EXPECT_EQ(practicePlanFormatTime(day + 8 * kHour + 5 * kMinute, std::nullopt), "08:05");
    EXPECT_EQ(practicePlanFormatTime(day + 8 * kHour, QStringLiteral("ONCE")), "2026-03-06 08:00");
    // Replaces the clock time and keeps the UTC+8 date: 08:00 becomes 21:30 on the same 6 March.
    EXPECT_EQ(practicePlanChangedTime(day + 8 * kHour, 21, 30), day + 21 * kHour + 30 * kMinute);
    // Unchanged times of a plan without slots: a rename, not a refusal.
    EXPECT_TRUE(practicePlanSlotsUnchanged(legacy, slots));

    // A refusal of nullopt means the save is accepted. The midnight rows test spacing around the
    // clock: 23:30 and 00:30 on the same date are 23 hours apart but 60 minutes when the day
    // wraps, so they are refused, while 23:00 and 00:15 wrap to exactly 75 minutes and pass. The
    // row with a blank name and equal times fixes the order of checks, as the time error is
    // reported before the missing name.
    struct Case {
        const char* label;
        PracticeType type;
        const char* name;
        std::vector<qint64> times;
        Json plan;
        std::optional<QString> refusal;
    } cases[] = {
        {"across midnight 60 min", PracticeType::standard, "n", {day + 23 * kHour + 30 * kMinute, day + 30 * kMinute},
         Json::object(), QStringLiteral("相邻时间点至少间隔 1 小时 15 分钟，包括跨日间隔")},
        {"across midnight 75 min", PracticeType::standard, "n", {day + 23 * kHour, day + 15 * kMinute}, Json::object(),
         std::nullopt},
        {"once allows close times", PracticeType::standard, "n", {day, day + kMinute}, {{"scheduleMode", "ONCE"}},
         std::nullopt},
        {"once refuses equal times", PracticeType::standard, "n", {day, day}, {{"scheduleMode", "ONCE"}},
         QStringLiteral("时间点不能重复")},
        {"every time removed", PracticeType::standard, "n", {}, {{"scheduledAt", {day}}},
         QStringLiteral("请设置至少一个时间点")},
        {"blank name and a time error", PracticeType::standard, " ", {day, day}, Json::object(),
         QStringLiteral("时间点不能重复")},
        {"blank name", PracticeType::standard, " ", {day}, Json::object(), QStringLiteral("请填写计划名称")},
        {"custom without configuration", PracticeType::custom, "n", {day}, {{"type", "CUSTOM"}},
         QStringLiteral("请先选择条目配置")},
        {"fixed step 0", PracticeType::standard, "n", {day}, {{"orderingMode", "FIXED_STEP"}},
         QStringLiteral("步长必须为正整数")},
    };
    for (const Case& c : cases) {
        std::vector<PracticePlanSlot> working;
        for (const qint64 t : c.times) {
            working.push_back(PracticePlanSlot::fromJson({{"scheduledAt", t}}));
        }
        // Defaults are layered twice: plan() starts from ACTIVE, this turns it into DRAFT, and the
        // fields of the row go on top.
        Json json{{"status", "DRAFT"}};
        json.update(c.plan);
        const PracticePlan draft = plan(json);
        // Only the fixed-step row has an orderingMode key, so it alone gets the refused step of 0.
        // The other rows pass 1, which keeps the step from being the cause of their result.
        const QString fixedStep = json.contains("orderingMode") ? QStringLiteral("0") : QStringLiteral("1");
        EXPECT_EQ(practicePlanEditorSave(draft, {.type = c.type,
                                                 .name = QString::fromUtf8(c.name),
                                                 .fixedStep = fixedStep,
                                                 .orderingMode = json.value("orderingMode", "SEQUENTIAL") == "FIXED_STEP"
                                                                     ? QStringLiteral("FIXED_STEP")
                                                                     : QStringLiteral("SEQUENTIAL"),
                                                 .slots = working}),
                  c.refusal)
            << c.label;
    }
}

TEST(PracticeAchievementRulesTest, PeriodWindows) {
    const qint64 day = PracticeScheduleRules::dayMs;
    // Empty start and end stand for a period without limits, which is what "all" has to return.
    // The month row crosses a year: December at UTC+8 runs from 30 November 16:00 UTC to 31
    // December 16:00 UTC. Each end is the first instant of the following period, not the last one
    // inside.
    struct Case {
        const char* period;
        const char* now;
        std::optional<const char*> start, end;
    } cases[] = {
        // Sunday 23:30 at UTC+8 belongs to the week begun on the Monday before.
        {"week", "2026-03-08T15:30:00.000Z", "2026-03-01T16:00:00.000Z", "2026-03-08T16:00:00.000Z"},
        // Monday 00:30 at UTC+8 (16:30 UTC on Sunday) is already the new week.
        {"week", "2026-03-08T16:30:00.000Z", "2026-03-08T16:00:00.000Z", "2026-03-15T16:00:00.000Z"},
        {"month", "2026-12-20T04:00:00.000Z", "2026-11-30T16:00:00.000Z", "2026-12-31T16:00:00.000Z"},
        {"all", "2026-12-20T04:00:00.000Z", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const PracticeAchievementWindow window = practiceAchievementWindow(c.period, at(c.now));
        EXPECT_EQ(window.start, c.start ? std::optional<qint64>(at(*c.start)) : std::nullopt) << c.now;
        EXPECT_EQ(window.end, c.end ? std::optional<qint64>(at(*c.end)) : std::nullopt) << c.now;
    }
    // Although the period has no limits, the heatmap still needs a finite range. It ends at the
    // next UTC+8 midnight: noon on 20 December gives 21 December 00:00, which is 16:00 UTC on the
    // 20th, and it reaches back 28 days from there.
    const PracticeAchievementWindow all = practiceAchievementWindow("all", at("2026-12-20T04:00:00.000Z"));
    EXPECT_EQ((all.heatmapEnd - all.heatmapStart) / day, 28);
    EXPECT_EQ(all.heatmapEnd, at("2026-12-20T16:00:00.000Z"));
}

TEST(PracticeAchievementRulesTest, MessagesNamesAndPlans) {
    const AppLocalizations en = english();
    PracticeAchievements achievements;
    EXPECT_EQ(practiceMissedWindowMessage(en, achievements),
              "You did not miss an on-time recording window during this period.");
    achievements.missed = 7;
    // Five missed days are still listed by date. The sixth one added below switches the message to
    // the count.
    achievements.missedDays = {"2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"};
    EXPECT_TRUE(practiceMissedWindowMessage(simplified(), achievements).startsWith(QStringLiteral("2026-03-01、2026-03-02")));
    achievements.missedDays << "2026-03-06";
    // None of the six dates contains the digit 7, so finding it shows that the text used the
    // missed count.
    EXPECT_TRUE(practiceMissedWindowMessage(en, achievements).contains("7"));
    // Streaks need both the first argument to be true and no unconfirmed records; either condition
    // on its own hides them.
    EXPECT_FALSE(practiceStreaksShown(false, {}));
    PracticeAchievements unconfirmed;
    unconfirmed.unconfirmed = 1;
    EXPECT_FALSE(practiceStreaksShown(true, unconfirmed));
    EXPECT_TRUE(practiceStreaksShown(true, {}));

    const std::vector<PracticePlan> plans{plan({{"planId", "a"}, {"name", "Morning Calm"}}), plan({{"planId", "b"}, {"name", "Evening"}})};
    // The query is trimmed and compared without regard to case, and it may match in the middle of
    // a name, so "  CALM" finds "Morning Calm".
    const std::vector<PracticePlan> found = filterPracticeAchievementPlans(plans, "  CALM");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id(), "a");
    EXPECT_TRUE(filterPracticeAchievementPlans(plans, "none").empty());
    EXPECT_EQ(practiceAchievementPlanDescription(en, plan({{"status", "DRAFT"}, {"createdAt", at("2026-03-06T16:30:00.000Z")}})),
              "Not started · 2026-03-07");

    // The name falls back in steps: the trimmed display name, then the trimmed account when the
    // first is blank, then a fixed text when neither is given.
    EXPECT_EQ(practicePosterDisplayName(en, QStringLiteral("  Ann "), QStringLiteral("acc")), "Ann");
    EXPECT_EQ(practicePosterDisplayName(en, QStringLiteral(" "), QStringLiteral(" acc")), "acc");
    EXPECT_EQ(practicePosterDisplayName(en, std::nullopt, std::nullopt), "Username not set");
    // The end of the window is exclusive. It is 16 March 00:00 at UTC+8, so the poster prints 15
    // March, the last day that belongs to the week.
    EXPECT_EQ(practicePosterWindowText(at("2026-03-08T16:00:00.000Z"), at("2026-03-15T16:00:00.000Z")),
              "2026-03-09 — 2026-03-15");
    // Data that has not been fully refreshed is announced first, even with three pending records.
    // With refreshed data the count is shown, and a count of zero leaves the line empty.
    EXPECT_EQ(practicePosterStatusLine(en, false, 3), "Downloaded history · awaiting full refresh");
    EXPECT_TRUE(practicePosterStatusLine(en, true, 3).contains("3"));
    EXPECT_TRUE(practicePosterStatusLine(en, true, 0).isEmpty());
}

TEST(PracticeMessageTextsTest, EnglishTextsOfTheHomeHubAchievementsAndPoster) {
    const AppLocalizations en = english();
    // The template doubles as the lookup key, so its text has to match exactly, punctuation
    // included. Arguments fill {p0}, {p1} by position and may be text or numbers.
    struct Case {
        const char* messageTemplate;
        std::vector<MessageArgument> arguments;
        const char* english;
    };
    const std::vector<Case> cases{
        {"当前正在执行：{p0}", {"Evening"}, "Current active plan: Evening"},
        {"配置读取失败：{p0}", {"offline"}, "Could not load configurations: offline"},
        {"{p0} 条行为 · {p1} 条承诺", {2, 1}, "Actions: 2 · commitments: 1"},
        {"含 {p0} 次待同步记录", {3}, "Includes 3 occurrences awaiting sync"},
        {"含 {p0} 次待同步记录，最终状态以同步结果为准", {1},
         "Includes 1 occurrences awaiting sync; final status depends on synchronization"},
        {"有 {p0} 次未能按时记录。每一次重新开始，都值得记下。", {7},
         "Missed on-time windows: 7. Every fresh start is worth recording."},
        {"{p0} 错过了按时窗口，下一次仍是新的开始。", {"2026-03-01、2026-03-02"},
         "An on-time window was missed on 2026-03-01、2026-03-02. The next entry is a fresh start."},
        {"暂时无法读取本人邀请码：{p0}", {"busy"}, "Could not load your invitation code: busy"},
        {"图片导出失败：{p0}", {"disk full"}, "Image export failed: disk full"},
    };
    for (const Case& each : cases) {
        const QString messageTemplate = QString::fromUtf8(each.messageTemplate);
        EXPECT_EQ(featureMessage(en, messageTemplate, each.arguments), QString::fromUtf8(each.english));
        // Every language has its own text: none falls back to the template.
        EXPECT_NE(featureMessage(traditional(), messageTemplate, each.arguments),
                  featureMessage(en, messageTemplate, each.arguments));
        // The templates are themselves in Simplified Chinese, so a result equal to the filled
        // template says nothing about a lookup there. The check is that no placeholder is left
        // over.
        EXPECT_FALSE(featureMessage(simplified(), messageTemplate, each.arguments).contains(QStringLiteral("{p")));
    }
}

// The code is escaped but not trimmed, so a leading space survives as %20. A code made of blanks
// alone is refused instead of producing a link.
TEST(PracticeInvitationUrlTest, WebHostRootAndTheCodeAsGiven) {
    EXPECT_EQ(practiceInvitationUrlOnHost("verdane.app", "AB12C3"), "https://verdane.app/?invitationCode=AB12C3");
    EXPECT_EQ(practiceInvitationUrlOnHost("verdane.app", " AB12C3"), "https://verdane.app/?invitationCode=%20AB12C3");
    // The round trip covers the ampersand: left unescaped it would end the query parameter, and
    // the code would be read back as " AB".
    EXPECT_EQ(practiceInvitationCodeOf(practiceInvitationUrlOnHost("verdane.app", " AB&C")), " AB&C");
    EXPECT_THROW(practiceInvitationUrlOnHost("verdane.app", "   "), FormatException);
}

TEST(PracticeConfigurationImportTest, ChecksSizeAddressAndVersion) {
    const AppLocalizations zh = simplified();
    const QString ok = QString::fromUtf8(R"({"schemaVersion":1,"items":[]})");
    EXPECT_EQ(checkPracticeConfigurationImport(zh, "json", ok).path, "/practice/configurations/import-json");
    EXPECT_EQ(checkPracticeConfigurationImport(zh, "json", ok).body, Json::parse(R"({"schemaVersion":1,"items":[]})"));
    // A file is wrapped as raw text under "json", whereas the "json" source sends the parsed
    // document itself as the body.
    const PracticeConfigurationImport file = checkPracticeConfigurationImport(zh, "file", ok);
    EXPECT_EQ(file.body, (Json{{"json", ok.toStdString()}}));
    // A file's text goes in UTF-8 exactly as QString::toUtf8 gives it: multi-byte
    // and four-byte characters as they are, a lone surrogate as "?".
    const QString mixed = QString::fromUtf8(R"({"schemaVersion":1,"items":[],"name":"护生 🙂 )") + QChar(0xD800) +
                          QStringLiteral(" ") + QChar(0xDC00) + QStringLiteral("\"}");
    EXPECT_EQ(checkPracticeConfigurationImport(zh, "file", mixed).body, (Json{{"json", mixed.toUtf8().toStdString()}}));
    // Outer blanks are removed first, then the space inside the path is percent-encoded. Encoding
    // before trimming would turn the outer blanks into part of the address.
    EXPECT_EQ(checkPracticeConfigurationImport(zh, "url", "  https://example.com/a b.json ").body,
              (Json{{"url", "https://example.com/a%20b.json"}}));
    // The second address has the right scheme but an empty host. "[1]" parses as JSON yet is not
    // an object, so it gets a different message from an object with the wrong version or with
    // items that are not an array.
    struct Refusal {
        const char* source;
        QString text;
        const char* message;
    } refusals[] = {
        {"url", "http://example.com/c.json", "请输入有效的 HTTPS 配置地址"},
        {"url", "https:///c.json", "请输入有效的 HTTPS 配置地址"},
        {"json", R"({"schemaVersion":2,"items":[]})", "不是有效的 v1 练习配置"},
        {"json", R"({"schemaVersion":1,"items":{}})", "不是有效的 v1 练习配置"},
        {"json", "[1]", "缺少对象数据"},
    };
    for (const Refusal& r : refusals) {
        try {
            checkPracticeConfigurationImport(zh, r.source, r.text);
            // Reached when the check did not throw; without it a wrongly accepted text would let
            // the loop pass in silence.
            ADD_FAILURE() << r.text.toStdString();
        } catch (const TextFormError& error) {
            EXPECT_EQ(error.message(), featureText(zh, QString::fromUtf8(r.message))) << r.text.toStdString();
        }
    }
    EXPECT_THROW(checkPracticeConfigurationImport(zh, "json", "{"), FormatException);
    // The size counts UTF-8 bytes of the raw text.
    const QString prefix = QString::fromUtf8(R"({"schemaVersion":1,"items":[],"pad":")");
    // The raw string holds just the closing quote and brace of the pad value.
    const QString suffix = QString::fromUtf8(R"("})");
    // Prefix, suffix and filler are plain ASCII, so QString::size() equals the number of UTF-8
    // bytes and the text lands exactly on the limit. One trailing space keeps the JSON valid but
    // goes one byte over, so the size alone decides.
    const int fill = int(practiceConfigurationMaxBytes) - int(prefix.size() + suffix.size());
    const QString exact = prefix + QString(fill, QLatin1Char('a')) + suffix;
    ASSERT_EQ(exact.toUtf8().size(), practiceConfigurationMaxBytes);
    EXPECT_NO_THROW(checkPracticeConfigurationImport(zh, "json", exact));
    EXPECT_THROW(checkPracticeConfigurationImport(zh, "json", exact + QLatin1Char(' ')), FormatException);
    // The character takes three bytes in UTF-8, so the text comes to 2,100,000 bytes although
    // QString counts 700,000 characters.
    EXPECT_THROW(checkPracticeConfigurationImport(zh, "file", QString(700'000, QChar(0x4E2D))), FormatException);
}

TEST(PracticeConfigurationImportTest, AFilesBytesAreCheckedAsItsTextIs) {
    const AppLocalizations zh = simplified();
    // The large last case mixes one-byte and three-byte characters: 699,990 bytes of x plus
    // 233,340 repeats of six bytes make 2,100,030 bytes before the surrounding JSON, far more than
    // its number of characters.
    const QByteArray cases[] = {
        R"({"schemaVersion":1,"items":[]})",
        "{\"schemaVersion\":1,\"items\":[],\"name\":\"护生 🙂 \xEF\xBB\xBF\"}",
        " {\"items\":[{\"name\":\"练习\"}], \"schemaVersion\":1.0}\n",
        R"({"schemaVersion":2,"items":[]})",
        "[1]",
        "{",
        "",
        QByteArray(QByteArray("{\"schemaVersion\":1,\"items\":[],\"pad\":\"") + QByteArray(699'990, 'x') +
                   QString(2, QChar(0x4E2D)).toUtf8().repeated(233'340) + "\"}"),
    };
    // What was checked is what is sent, or the same refusal with the same message.
    const auto outcome = [](const auto& check) -> std::pair<QString, Json> {
        try {
            const PracticeConfigurationImport request = check();
            return {request.path, request.body};
        } catch (const TextFormError& error) {
            return {QStringLiteral("refused: ") + error.message(), Json()};
        }
    };
    for (const QByteArray& bytes : cases) {
        const auto fromBytes = outcome([&] { return checkPracticeConfigurationFileImport(zh, bytes.toStdString()); });
        const auto fromText =
            outcome([&] { return checkPracticeConfigurationImport(zh, "file", QString::fromUtf8(bytes)); });
        // The label is cut to 60 bytes because one case is over two million bytes long.
        EXPECT_EQ(fromBytes, fromText) << bytes.left(60).toStdString();
        // An accepted file is forwarded byte for byte, not parsed and written out again, so its
        // spacing, key order and number format stay as they were.
        if (fromBytes.second.is_object()) {
            EXPECT_EQ(fromBytes.second, (Json{{"json", bytes.toStdString()}}));
        }
    }
}

std::vector<PracticeConfigurationItem> configurationItems(const std::vector<Json>& objects) {
    std::vector<PracticeConfigurationItem> items;
    for (const Json& object : objects) {
        items.push_back(PracticeConfigurationItem::fromJson(object));
    }
    return items;
}

// The tests compare items through their JSON, so a mismatch covers the fields that toJson()
// writes, and expected values can be written as literals.
std::vector<Json> configurationItemObjects(const std::vector<PracticeConfigurationItem>& items) {
    std::vector<Json> objects;
    for (const PracticeConfigurationItem& item : items) {
        objects.push_back(item.toJson());
    }
    return objects;
}

// Carries an absent item over as nullopt, so a refused edit can be compared like a result.
std::optional<Json> configurationItemObject(const std::optional<PracticeConfigurationItem>& item) {
    return item ? std::optional(item->toJson()) : std::nullopt;
}

TEST(PracticeConfigurationDocumentTest, MovesBuildsAndItemEditor) {
    std::vector<PracticeConfigurationItem> items = configurationItems({{{"key", "1"}}, {{"key", "2"}}, {{"key", "3"}}});
    // The target is a gap in the list as it stands before the move, so 3 means after the last of
    // three items and gives 2, 3, 1. Moving index 2 to gap 0 then brings the same item back to the
    // front.
    movePracticeConfigurationItem(items, 0, 3);
    EXPECT_EQ(configurationItemObjects(items), (std::vector<Json>{{{"key", "2"}}, {{"key", "3"}}, {{"key", "1"}}}));
    movePracticeConfigurationItem(items, 2, 0);
    EXPECT_EQ(items[0].toJson()["key"], "1");

    // The extra field has to disappear from the built document, which holds just the known item
    // fields. Name and description are trimmed, and the default plan is taken over from the
    // version.
    const std::vector<PracticeConfigurationItem> one =
        configurationItems({{{"key", "k"}, {"name", "N"}, {"summary", "S"}, {"markdown", "M"}, {"extra", 1}}});
    const Json document = buildPracticeConfigurationDocument(
        " Name ", " d ", one, PracticeConfigurationVersion::fromJson({{"defaultPlan", {{"a", 1}}}}));
    EXPECT_EQ(document, (Json{{"schemaVersion", 1},
                              {"name", "Name"},
                              {"description", "d"},
                              {"items", {{{"key", "k"}, {"name", "N"}, {"summary", "S"}, {"markdown", "M"}}}},
                              {"defaultPlan", {{"a", 1}}}}));
    // A null defaultPlan leaves the key out altogether instead of writing null.
    EXPECT_FALSE(buildPracticeConfigurationDocument("n", "", one, PracticeConfigurationVersion::fromJson({{"defaultPlan", nullptr}})).contains("defaultPlan"));

    // Editing an existing item keeps its own key and ignores the proposed "item-x", which serves
    // new items. Name and summary are trimmed, but the markdown keeps its leading line breaks.
    EXPECT_EQ(configurationItemObject(practiceConfigurationItemFromEditor(PracticeConfigurationItem::fromJson({{"key", "own"}}),
                                                                          "item-x", " A ", " s ", "\n\nbody")),
              (Json{{"key", "own"}, {"name", "A"}, {"summary", "s"}, {"markdown", "\n\nbody"}}));
    EXPECT_EQ(configurationItemObject(practiceConfigurationItemFromEditor(std::nullopt, "item-x", "A", "", "b"))->at("key"),
              "item-x");
    // Markdown made of blanks alone counts as missing, and the editor then yields no item at all.
    EXPECT_EQ(configurationItemObject(practiceConfigurationItemFromEditor(std::nullopt, "item-x", "A", "", "  ")),
              std::nullopt);
}


}  // namespace
}  // namespace practice_hub_rules_test
}  // namespace verdane
