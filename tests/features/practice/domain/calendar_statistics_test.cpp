/*
 * Checks the periods, the on-time rate and the plan selection behind the calendar statistics.
 * Periods are cut at midnight of a fixed UTC+8 day, computed from the moment the history was
 * loaded and not from a clock. The statistics are built from a history snapshot, whose
 * completeness decides whether they count as trustworthy.
 */
#include "features/practice/domain/calendar_statistics.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace calendar_statistics_test {
namespace {

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kOffset = 28'800'000;

qint64 businessMidnight(int year, int month, int day) {
    // Midnight at UTC+8 comes eight hours before midnight UTC: for 2026-03-08 this gives
    // 2026-03-07 16:00 UTC.
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - kOffset;
}

TEST(CalendarStatisticsTest, PeriodsFollowTheReadingTimeAtUtcPlus8) {
    // Sunday 2026-03-08 23:00 at UTC+8.
    const qint64 sundayNight = businessMidnight(2026, 3, 8) + 23 * 3'600'000;
    // Sunday closes the week, so it runs from Monday the 2nd up to Monday the 9th; the end is the
    // midnight after the last day.
    EXPECT_EQ(calendarStatisticsPeriod(CalendarStatisticsRange::week, sundayNight),
              (CalendarStatisticsPeriod{businessMidnight(2026, 3, 2), businessMidnight(2026, 3, 9)}));
    EXPECT_EQ(calendarStatisticsPeriod(CalendarStatisticsRange::month, sundayNight),
              (CalendarStatisticsPeriod{businessMidnight(2026, 3, 1), businessMidnight(2026, 4, 1)}));
    // One millisecond into December 31 is still December, and the end of the month rolls over into
    // the next year.
    EXPECT_EQ(calendarStatisticsPeriod(CalendarStatisticsRange::month, businessMidnight(2026, 12, 31) + 1),
              (CalendarStatisticsPeriod{businessMidnight(2026, 12, 1), businessMidnight(2027, 1, 1)}));
    // All time has no start, but it still ends with the day of reading.
    EXPECT_EQ(calendarStatisticsPeriod(CalendarStatisticsRange::allTime, sundayNight),
              (CalendarStatisticsPeriod{std::nullopt, businessMidnight(2026, 3, 9)}));
}

TEST(CalendarStatisticsTest, OnTimeRateRoundsHalvesAwayFromZero) {
    struct RateCase {
        qint64 onTime;
        qint64 missed;
        const char* rate;
    };
    // The rate is on time over on time plus missed: 1 of 8 is 12.5% and gives 13%. With both at
    // zero there is nothing to divide by and a dash is shown.
    for (const RateCase& c : {RateCase{0, 0, "—"}, RateCase{3, 1, "75%"}, RateCase{1, 2, "33%"},
                              RateCase{1, 7, "13%"}, RateCase{0, 4, "0%"}, RateCase{5, 0, "100%"}}) {
        EXPECT_EQ(calendarOnTimeRate(c.onTime, c.missed), QString::fromUtf8(c.rate)) << c.onTime << "/" << c.missed;
    }
}

PracticePlan plan(const char* id, const char* status = "ACTIVE") {
    return PracticePlan(Json{{"planId", id}, {"type", "CUSTOM"}, {"status", status}, {"version", 1}, {"name", id}});
}

TEST(CalendarStatisticsTest, DraftsAreLeftOutAndTrustNeedsACompleteHistory) {
    PracticeHistorySnapshot snapshot;
    snapshot.loadedAt = businessMidnight(2026, 3, 8) + 12 * 3'600'000;
    snapshot.plans = {plan("a"), plan("draft", "DRAFT"), plan("b")};
    snapshot.complete = true;
    const CalendarStatistics all = calendarStatistics(snapshot, std::nullopt, CalendarStatisticsRange::allTime);
    ASSERT_EQ(all.plans.size(), 2u);
    EXPECT_FALSE(all.chosen.has_value());
    EXPECT_TRUE(all.trustworthy);
    // Twelve full weeks for all time; the week range below shrinks the heatmap to seven days.
    EXPECT_EQ(all.heatmapEnd - all.heatmapStart, 84 * kDay);

    // A draft cannot be chosen, and asking for one gives the same empty choice as asking for none.
    const CalendarStatistics draftChosen = calendarStatistics(snapshot, QStringLiteral("draft"), CalendarStatisticsRange::week);
    EXPECT_FALSE(draftChosen.chosen.has_value());
    const CalendarStatistics one = calendarStatistics(snapshot, QStringLiteral("b"), CalendarStatisticsRange::week);
    ASSERT_TRUE(one.chosen.has_value());
    EXPECT_EQ(one.chosen->id(), QStringLiteral("b"));
    EXPECT_EQ(one.heatmapEnd - one.heatmapStart, 7 * kDay);

    snapshot.complete = false;
    EXPECT_FALSE(calendarStatistics(snapshot, std::nullopt, CalendarStatisticsRange::month).trustworthy);
}

}  // namespace
}  // namespace calendar_statistics_test
}  // namespace verdane
