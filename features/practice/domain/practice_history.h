#pragma once
// The account's whole practice history as the device holds it, and the
// counts, streaks and per-day counts computed from it.
#include "core/json/json.h"
#include "features/practice/domain/practice_plan.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace verdane {

struct PracticeHistorySnapshot {
    std::vector<PracticePlan> plans;
    std::vector<PracticeOccurrence> occurrences;
    std::vector<Json> entries;
    // The local history is known to be complete up to now.
    bool complete = false;
    // Epoch ms when the load began: the current time of every computation on this snapshot.
    qint64 loadedAt = 0;
    // Set when a requested refresh did not finish.
    std::optional<QString> warning;

    // Plans of the type that are not drafts: ACTIVE first, then newest createdAt, then planId.
    std::vector<PracticePlan> selectablePlans(PracticeType type) const;
};

struct PracticeAchievements {
    qint64 recorded = 0;
    qint64 onTime = 0;
    qint64 missed = 0;
    qint64 bestStreak = 0;
    qint64 bestOnTimeStreak = 0;
    qint64 currentStreak = 0;
    qint64 unconfirmed = 0;
    qint64 pendingSync = 0;
    // Recorded occurrences per business day ("yyyy-MM-dd").
    QMap<QString, qint64> dailyCounts;
    // Business days with a missed or late occurrence, ascending.
    QStringList missedDays;

    // Over the occurrences scheduled in [start, end) (either bound optional) at `now`.
    // An occurrence without the keys its kind needs throws TypeError.
    static PracticeAchievements calculate(const std::vector<Json>& entries,
                                          const std::vector<PracticeOccurrence>& occurrences, qint64 now,
                                          std::optional<qint64> start = std::nullopt,
                                          std::optional<qint64> end = std::nullopt);
};

}  // namespace verdane
