#pragma once
// The calendar statistics of a practice history: the period of a range at the
// snapshot's reading time, the achievements of the counted plans added up, and
// whether the figures can be trusted.
#include "features/practice/domain/practice_history.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// 0 this week, 1 this month, 2 all time.
enum class CalendarStatisticsRange { week = 0, month = 1, allTime = 2 };

struct CalendarStatisticsPeriod {
    std::optional<qint64> start;  // none: open
    qint64 end = 0;               // excluded
    bool operator==(const CalendarStatisticsPeriod&) const = default;
};

// The business week (Monday first) or month of `readingTime` at UTC+8, or all
// time up to the end of its business day.
CalendarStatisticsPeriod calendarStatisticsPeriod(CalendarStatisticsRange range, qint64 readingTime);

// round(onTime × 100 / (onTime + missed)) and "%", halves away from zero; "—" with nothing due.
QString calendarOnTimeRate(qint64 onTime, qint64 missed);

struct CalendarStatistics {
    // The plans that are not drafts, in the history's order, each id once.
    std::vector<PracticePlan> plans;
    // The plan chosen, or none for all plans.
    std::optional<PracticePlan> chosen;
    CalendarStatisticsPeriod period;
    // The counted plans' results added up; streaks only with a chosen plan.
    PracticeAchievements totals;
    // The snapshot is complete and no recorded occurrence lacks its entry.
    bool trustworthy = false;
    // The heatmap's window: the period, or the last 84 days for all time.
    qint64 heatmapStart = 0;
    qint64 heatmapEnd = 0;
};

CalendarStatistics calendarStatistics(const PracticeHistorySnapshot& snapshot, const std::optional<QString>& planId,
                                      CalendarStatisticsRange range);

}  // namespace verdane
