#pragma once
// The rules of the achievements page and its poster: the statistics window of
// a period, whether streaks may be shown, the missed-window message, the plans
// the picker finds, a plan's line, the poster's shown name, window text and
// status line, and the invitation link.
#include "core/localization/app_localizations.h"
#include "features/practice/domain/practice_history.h"
#include "features/practice/domain/practice_plan.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// The statistics window of "week", "month" or "all" (no bounds) at `now`, and
// the heatmap's window (the last 28 business days for "all").
struct PracticeAchievementWindow {
    std::optional<qint64> start, end;
    qint64 heatmapStart = 0, heatmapEnd = 0;
};
PracticeAchievementWindow practiceAchievementWindow(const QString& period, qint64 now);

// Streaks and the missed-window message are trusted only for a complete history with nothing unconfirmed.
bool practiceStreaksShown(bool historyComplete, const PracticeAchievements& achievements);

QString practiceMissedWindowMessage(const AppLocalizations& texts, const PracticeAchievements& achievements);

// The plans whose name contains the trimmed query, both in lower case.
std::vector<PracticePlan> filterPracticeAchievementPlans(const std::vector<PracticePlan>& plans, const QString& query);

// The status text, " · " and the business date of createdAt.
QString practiceAchievementPlanDescription(const AppLocalizations& texts, const PracticePlan& plan);

// The trimmed profile name, else the trimmed account name, else "Username not set".
QString practicePosterDisplayName(const AppLocalizations& texts, const std::optional<QString>& profileName,
                                  const std::optional<QString>& accountName);

// The first and the last business day of [start, end), joined by " — ".
QString practicePosterWindowText(qint64 start, qint64 end);

// "Downloaded history · awaiting full refresh" without streaks, the pending
// count with them, else nothing.
QString practicePosterStatusLine(const AppLocalizations& texts, bool showStreak, qint64 pendingSync);

}  // namespace verdane
