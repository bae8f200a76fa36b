/*
 * Checks how entries and planned occurrences are combined into achievement figures, and which
 * plans a history snapshot offers for selection. An occurrence finds its entry through
 * completedEntryId, or a locally pending entry names its occurrence itself. The entry's time is
 * then held against the scheduled time or the calendar window to decide on time or missed. The
 * current time is passed in as an argument, so the tests move it freely around one fixed Monday.
 */
#include "features/practice/domain/practice_history.h"

#include "core/error/platform_errors.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace practice_achievements_test {
namespace {

// Times and spans in these tests are in milliseconds, built up from this unit; an hour is
// 3,600,000.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kMonday = 1767542400000;  // 2026-01-05 00:00 at UTC+8

PracticeOccurrence planned(const char* id, qint64 scheduledAt, Json extra = Json::object()) {
    Json json{{"occurrenceId", id}, {"planId", "p1"}, {"scheduledAt", scheduledAt}, {"status", "PENDING"}};
    // Keys in extra are written last, so they replace the defaults, for example the PENDING
    // status.
    for (const auto& [key, value] : extra.items()) {
        json[key] = value;
    }
    return PracticeOccurrence(json);
}

// createdAt is a Json value rather than an integer so that a test can pass a time of the wrong
// type.
Json entry(const char* id, Json createdAt, Json extra = Json::object()) {
    Json json{{"entryId", id}, {"status", "ACTIVE"}, {"createdAt", std::move(createdAt)}};
    for (const auto& [key, value] : extra.items()) {
        json[key] = value;
    }
    return json;
}

// A negative offset means the entry was recorded before the scheduled time.
struct TimingCase {
    const char* name;
    qint64 recordedAfter;  // createdAt - scheduledAt
    bool onTime;
};

TEST(PracticeAchievementsTest, OnTimeIsFifteenMinutesBeforeToAnHourAfter) {
    const TimingCase cases[] = {
        {"15 minutes early", -15 * kMinute, true},
        {"16 minutes early", -16 * kMinute, false},
        {"exactly an hour late", kHour, true},
        {"an hour and 1 ms late", kHour + 1, false},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 at = kMonday + 8 * kHour;
        // The current time lies a day later, so the occurrence is well past its hour and an entry
        // outside the limits can show up as missed.
        const PracticeAchievements result = PracticeAchievements::calculate(
            {entry("e1", at + c.recordedAfter)}, {planned("o1", at, {{"completedEntryId", "e1"}})}, at + kDay);
        EXPECT_EQ(result.recorded, 1);
        EXPECT_EQ(result.onTime, c.onTime ? 1 : 0);
        // Recorded and missed do not exclude each other: an entry at the wrong time counts as
        // both, and its day is listed as missed.
        EXPECT_EQ(result.missed, c.onTime ? 0 : 1);
        EXPECT_EQ(result.missedDays, c.onTime ? QStringList() : QStringList{QStringLiteral("2026-01-05")});
        // The daily count includes the entry whether or not it was on time.
        EXPECT_EQ(result.dailyCounts.value(QStringLiteral("2026-01-05")), 1);
    }
}

// The window includes opensAt and excludes closesAt. It replaces the fixed limits: an entry a full
// hour early is on time here, while without a window 15 minutes is the most, and one exactly an
// hour late is not, though it would be without a window.
TEST(PracticeAchievementsTest, CalendarOccurrencesUseTheirRecordingWindow) {
    const qint64 at = kMonday + 8 * kHour;
    const Json window{{"calendarAllocationId", "a1"}, {"slotId", "s1"}, {"opensAt", at - kHour}, {"closesAt", at + kHour}};
    const auto onTime = [&](qint64 createdAt) {
        return PracticeAchievements::calculate({entry("e1", createdAt)},
                                               {planned("o1", at, [&] {
                                                    // The window is copied before the entry id is added,
                                                    // because the checks below need it without a
                                                    // completed entry.
                                                    Json extra = window;
                                                    extra["completedEntryId"] = "e1";
                                                    return extra;
                                                }())},
                                               at + kDay)
            .onTime;
    };
    EXPECT_EQ(onTime(at - kHour), 1) << "recorded at opensAt";
    EXPECT_EQ(onTime(at + kHour), 0) << "recorded at closesAt";
    // Without an entry a calendar occurrence is missed once now reaches closesAt.
    EXPECT_EQ(PracticeAchievements::calculate({}, {planned("o1", at, window)}, at + kHour - 1).missed, 0);
    EXPECT_EQ(PracticeAchievements::calculate({}, {planned("o1", at, window)}, at + kHour).missed, 1);
    // Only the allocation id is set, so the occurrence claims to belong to a calendar but lacks
    // the slot id. That throws instead of being counted as an ordinary occurrence.
    EXPECT_THROW(PracticeAchievements::calculate({}, {planned("o1", at, {{"calendarAllocationId", "a1"}})}, at),
                 TypeError)
        << "a calendar occurrence without its slot id";
}

TEST(PracticeAchievementsTest, UnrecordedOccurrencesAreMissedAnHourAfterTheirTime) {
    const qint64 at = kMonday + 8 * kHour;
    EXPECT_EQ(PracticeAchievements::calculate({}, {planned("o1", at)}, at + 59 * kMinute).missed, 0);
    // Exactly one hour after the time is still not missed; one millisecond more is. This differs
    // from a calendar occurrence, which is missed at closesAt itself.
    EXPECT_EQ(PracticeAchievements::calculate({}, {planned("o1", at)}, at + kHour).missed, 0);
    const PracticeAchievements late = PracticeAchievements::calculate({}, {planned("o1", at)}, at + kHour + 1);
    EXPECT_EQ(late.missed, 1);
    EXPECT_EQ(late.missedDays, QStringList{QStringLiteral("2026-01-05")});
    // A shifted occurrence is missed at once, even with the current time equal to the scheduled
    // time.
    EXPECT_EQ(PracticeAchievements::calculate({}, {planned("o1", at, {{"status", "SHIFTED"}})}, at).missed, 1);
}

TEST(PracticeAchievementsTest, StreaksCountConsecutiveRecordedOccurrences) {
    std::vector<PracticeOccurrence> occurrences;
    std::vector<Json> entries;
    // Days 0..5 at 08:00: recorded on time, on time, late, missed, on time, on time.
    const char* pattern = "ttlmtt";
    for (int day = 0; day < 6; ++day) {
        const qint64 at = kMonday + day * kDay + 8 * kHour;
        const std::string id = "o" + std::to_string(day);
        const std::string entryId = "e" + std::to_string(day);
        // A missed day gets neither an entry nor a completedEntryId, so its occurrence stays
        // pending.
        if (pattern[day] == 'm') {
            occurrences.push_back(planned(id.c_str(), at));
            continue;
        }
        occurrences.push_back(planned(id.c_str(), at, {{"completedEntryId", entryId}}));
        // Two hours is past the one-hour limit, so this entry is recorded but late.
        entries.push_back(entry(entryId.c_str(), pattern[day] == 'l' ? at + 2 * kHour : at));
    }
    const PracticeAchievements result =
        PracticeAchievements::calculate(entries, occurrences, kMonday + 10 * kDay);
    EXPECT_EQ(result.recorded, 5);
    EXPECT_EQ(result.onTime, 4);
    // The late day 2 and the unrecorded day 3 are both missed, which gives 2 here and two missed
    // days below.
    EXPECT_EQ(result.missed, 2);
    // A late entry does not break this streak: days 0, 1 and 2 make 3. The on-time streak ends
    // before day 2 and so reaches only 2.
    EXPECT_EQ(result.bestStreak, 3);
    EXPECT_EQ(result.bestOnTimeStreak, 2);
    // Days 4 and 5 follow the gap on day 3 and run to the last occurrence.
    EXPECT_EQ(result.currentStreak, 2);
    EXPECT_EQ(result.missedDays, (QStringList{QStringLiteral("2026-01-07"), QStringLiteral("2026-01-08")}));
    // A period keeps only the occurrences inside it.
    const PracticeAchievements week = PracticeAchievements::calculate(entries, occurrences, kMonday + 10 * kDay,
                                                                      kMonday + 4 * kDay, kMonday + 5 * kDay);
    // The period runs from day 4 at 00:00 to day 5 at 00:00, so the occurrence at 08:00 on day 4
    // is inside and the one at 08:00 on day 5 is not.
    EXPECT_EQ(week.recorded, 1);
    EXPECT_EQ(week.missed, 0);
}

TEST(PracticeAchievementsTest, PendingVoidCancelledAndUnconfirmedEntries) {
    const qint64 at = kMonday + 8 * kHour;
    // The entry carries the occurrence id because the occurrence has no completedEntryId to point
    // back with.
    const Json pending{{"localPending", true}, {"occurrenceId", "o1"}};
    // A locally pending entry records its occurrence and waits for sync.
    const PracticeAchievements queued = PracticeAchievements::calculate({entry("e1", at, pending)}, {planned("o1", at)}, at);
    EXPECT_EQ(queued.recorded, 1);
    EXPECT_EQ(queued.pendingSync, 1);
    // A voided entry records nothing.
    EXPECT_EQ(PracticeAchievements::calculate({entry("e1", at, {{"status", "VOID"}})},
                                              {planned("o1", at, {{"completedEntryId", "e1"}})}, at)
                  .recorded,
              0);
    // A cancelled occurrence: a pending entry made after the cancellation is skipped, one made before counts.
    const Json cancelled{{"status", "CANCELED"}, {"canceledAt", at}};
    // The entry is one millisecond later than canceledAt here and one millisecond earlier in the
    // next check; nothing else differs.
    EXPECT_EQ(PracticeAchievements::calculate({entry("e1", at + 1, pending)}, {planned("o1", at, cancelled)}, at + kDay)
                  .recorded,
              0);
    EXPECT_EQ(PracticeAchievements::calculate({entry("e1", at - 1, pending)}, {planned("o1", at, cancelled)}, at + kDay)
                  .recorded,
              1);
    // Completed on the service but its entry is unknown here; an entry without an integer time.
    const PracticeAchievements unknown =
        PracticeAchievements::calculate({entry("e2", "later")},
                                        {planned("o1", at, {{"status", "COMPLETED"}}),
                                         planned("o2", at + kDay, {{"completedEntryId", "e2"}})},
                                        at + 2 * kDay);
    // Both occurrences stay unconfirmed, yet only one counts as recorded. Neither is on time, as
    // there is no integer time to compare with the schedule.
    EXPECT_EQ(unknown.unconfirmed, 2);
    EXPECT_EQ(unknown.recorded, 1);
    EXPECT_EQ(unknown.onTime, 0);
}

TEST(PracticeAchievementsTest, OneCalendarSlotFromTwoCachesCountsOnce) {
    const qint64 at = kMonday + 8 * kHour;
    const Json slot{{"calendarAllocationId", "a1"}, {"slotId", "s1"}, {"opensAt", at - kHour},
                    {"closesAt", at + kHour}, {"completedEntryId", "e1"}};
    // The copies differ only in their occurrence id. Counting by that id would give 2, so the
    // shared allocation and slot have to identify the occurrence.
    const PracticeAchievements result = PracticeAchievements::calculate(
        {entry("e1", at)}, {planned("o1", at, slot), planned("o1-copy", at, slot)}, at + kDay);
    EXPECT_EQ(result.recorded, 1);
}

TEST(PracticeHistorySnapshotTest, SelectablePlansListActiveFirstThenNewest) {
    const auto plan = [](const char* id, const char* type, const char* status, qint64 createdAt) {
        return PracticePlan(Json{{"planId", id}, {"type", type}, {"status", status}, {"version", 1}, {"createdAt", createdAt}});
    };
    PracticeHistorySnapshot snapshot;
    // Drafts and plans of another type are left out. "old-active" precedes "new-done" despite its
    // older time because active plans come first. The two plans created at 5 are ordered by id,
    // although the list has them the other way round.
    snapshot.plans = {plan("old-active", "STANDARD", "ACTIVE", 1),     plan("new-done", "STANDARD", "COMPLETED", 9),
                      plan("draft", "STANDARD", "DRAFT", 10),          plan("b-active", "STANDARD", "ACTIVE", 5),
                      plan("a-active", "STANDARD", "ACTIVE", 5),       plan("custom", "CUSTOM", "ACTIVE", 8)};
    std::vector<QString> ids;
    for (const PracticePlan& selectable : snapshot.selectablePlans(PracticeType::standard)) {
        ids.push_back(selectable.id());
    }
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("a-active"), QStringLiteral("b-active"),
                                         QStringLiteral("old-active"), QStringLiteral("new-done")}));
}

}  // namespace
}  // namespace practice_achievements_test
}  // namespace verdane
