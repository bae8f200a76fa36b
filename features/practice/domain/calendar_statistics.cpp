/*
 * Works out the figures of the calendar statistics from one history snapshot. The range is turned
 * into a period around the snapshot's loading time, the plans are reduced to one per id without
 * drafts, and the achievements are calculated plan by plan and summed. Day boundaries are those of
 * the business time zone, so the period, the daily counts' window and the heatmap rest on the same
 * loading time rather than on the clock.
 */
#include "features/practice/domain/calendar_statistics.h"

#include "features/practice/domain/practice_schedule_rules.h"

#include <QTimeZone>

#include <cmath>

namespace verdane {
namespace {

qint64 businessMidnightOf(const QDate& date) {
    // The date's midnight is first taken as UTC and then moved back by the offset: at UTC+8,
    // midnight of 1 May is 16:00 UTC on 30 April.
    return QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - PracticeScheduleRules::offsetMs;
}

QString statisticsPlanOf(const Json& entry) {
    const auto found = entry.find("planId");
    return found != entry.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

}  // namespace

CalendarStatisticsPeriod calendarStatisticsPeriod(CalendarStatisticsRange range, qint64 readingTime) {
    const qint64 dayStart = PracticeScheduleRules::dayStart(readingTime);
    const QDate date = PracticeScheduleRules::businessDate(readingTime).date();
    switch (range) {
        case CalendarStatisticsRange::week: {
            // Qt numbers Monday 1 to Sunday 7, so a Wednesday goes back two days and a Monday
            // none.
            const qint64 start = dayStart - qint64(date.dayOfWeek() - 1) * PracticeScheduleRules::dayMs;
            return {start, start + 7 * PracticeScheduleRules::dayMs};
        }
        case CalendarStatisticsRange::month: {
            const QDate first(date.year(), date.month(), 1);
            // The end is the first of the next month, which also carries December over into
            // January of the next year.
            return {businessMidnightOf(first), businessMidnightOf(first.addMonths(1))};
        }
        case CalendarStatisticsRange::allTime:
            break;
    }
    return {std::nullopt, dayStart + PracticeScheduleRules::dayMs};
}

QString calendarOnTimeRate(qint64 onTime, qint64 missed) {
    // Nothing due would divide by zero, so it gets a dash instead of a percentage.
    if (onTime + missed == 0) {
        return QStringLiteral("—");
    }
    // Two on time and one missed give 66.67, shown as 67%; one on time and seven missed give 12.5,
    // shown as 13%.
    return QString::number(qint64(std::round(double(onTime) * 100.0 / double(onTime + missed)))) + QLatin1Char('%');
}

CalendarStatistics calendarStatistics(const PracticeHistorySnapshot& snapshot, const std::optional<QString>& planId,
                                      CalendarStatisticsRange range) {
    CalendarStatistics statistics;
    for (const PracticePlan& plan : snapshot.plans) {
        if (plan.status() == QLatin1String("DRAFT")) {
            continue;
        }
        auto same = std::find_if(statistics.plans.begin(), statistics.plans.end(),
                                 [&](const PracticePlan& kept) { return kept.id() == plan.id(); });
        // A later plan with the same id replaces the earlier one in its place, so the order of
        // first appearance stays.
        if (same != statistics.plans.end()) {
            *same = plan;
        } else {
            statistics.plans.push_back(plan);
        }
    }
    for (const PracticePlan& plan : statistics.plans) {
        if (planId && plan.id() == *planId) {
            statistics.chosen = plan;
        }
    }
    statistics.period = calendarStatisticsPeriod(range, snapshot.loadedAt);
    // An id that matches no kept plan leaves nothing chosen, and the totals then cover all plans.
    std::vector<PracticePlan> counted =
        statistics.chosen ? std::vector<PracticePlan>{*statistics.chosen} : statistics.plans;
    PracticeAchievements& totals = statistics.totals;
    for (const PracticePlan& plan : counted) {
        std::vector<PracticeOccurrence> occurrences;
        for (const PracticeOccurrence& occurrence : snapshot.occurrences) {
            if (occurrence.planId() == plan.id()) {
                occurrences.push_back(occurrence);
            }
        }
        std::vector<Json> entries;
        for (const Json& entry : snapshot.entries) {
            if (statisticsPlanOf(entry) == plan.id()) {
                entries.push_back(entry);
            }
        }
        const PracticeAchievements result = PracticeAchievements::calculate(
            entries, occurrences, snapshot.loadedAt, statistics.period.start, statistics.period.end);
        totals.recorded += result.recorded;
        totals.onTime += result.onTime;
        totals.missed += result.missed;
        totals.unconfirmed += result.unconfirmed;
        totals.pendingSync += result.pendingSync;
        for (auto day = result.dailyCounts.cbegin(); day != result.dailyCounts.cend(); ++day) {
            totals.dailyCounts[day.key()] += day.value();
        }
        // Streaks of different plans cannot be added up. With a chosen plan the loop runs once, so
        // its streaks are taken as they are.
        if (statistics.chosen) {
            totals.currentStreak = result.currentStreak;
            totals.bestStreak = result.bestStreak;
            totals.bestOnTimeStreak = result.bestOnTimeStreak;
        }
    }
    statistics.trustworthy = snapshot.complete && totals.unconfirmed == 0;
    const qint64 today = PracticeScheduleRules::dayStart(snapshot.loadedAt);
    // Going back 83 days from today's start makes 84 days with today included, as the all-time
    // period ends at the next midnight.
    statistics.heatmapStart = statistics.period.start.value_or(today - 83 * PracticeScheduleRules::dayMs);
    statistics.heatmapEnd = statistics.period.end;
    return statistics;
}

}  // namespace verdane
