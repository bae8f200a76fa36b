#pragma once
// How far a goal has come between its creation and its deadline, as the goal
// card and the detail dialog's timeline show it, computed for a given now.
#include "core/localization/app_localizations.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace verdane {

// The time the goal views compute with; the system clock unless given.
using GoalClock = std::function<QDateTime()>;
QDateTime goalClockNow(const GoalClock& clock);

// The card's bar: elapsed / span clamped to 0..1 in whole milliseconds, full
// when the span is zero or negative.
double goalCardProgressValue(const QDateTime& createdAt, const QDateTime& deadline, const QDateTime& now);

// The timeline's ratio of two spans in milliseconds, divided as floating
// point and clamped to 0..1; not-a-number (0 / 0) counts as 1.
double goalTimelineRatio(qint64 part, qint64 span);

// Overdue once now is strictly after the deadline.
bool goalIsOverdue(const QDateTime& deadline, const QDateTime& now);

// Whole days left: (deadline - now) in microseconds over a day, truncated,
// so 30 hours give 1 and 2 hours give 0.
qint64 goalRemainingDays(const QDateTime& deadline, const QDateTime& now);

// "3 days left" / "剩余 3 天" / "剩餘 3 天"; English follows its plural rule.
QString goalRemainingDaysText(const AppLocalizations& texts, qint64 days);
// "Deadline: " / "截止日期: " and the locale's numeric date.
QString goalDeadlineLabel(const AppLocalizations& texts, const QDateTime& deadline);
// "Overdue" / "已逾期".
QString goalOverdueText(const AppLocalizations& texts);
// "No deadline" / "未设置截止时间" / "未設定截止時間".
QString goalNoDeadlineText(const AppLocalizations& texts);

}  // namespace verdane
