/*
 * Works out progress, lateness and days left from times passed in, and words them in Simplified
 * Chinese, Traditional Chinese or English. The functions keep no state; only goalClockNow reads a
 * clock, so a fixed now gives repeatable results.
 */
#include "features/goals/presentation/widgets/goal_deadline_progress.h"

#include "core/localization/date_formatting.h"
#include "core/platform/local_time.h"

#include <algorithm>
#include <cmath>

namespace verdane {

QDateTime goalClockNow(const GoalClock& clock) { return clock ? clock() : localTime::now(); }

double goalCardProgressValue(const QDateTime& createdAt, const QDateTime& deadline, const QDateTime& now) {
    const qint64 span = createdAt.msecsTo(deadline);
    // A deadline at or before the creation time would divide by zero or turn the sign around, so
    // the bar is full.
    if (span <= 0) {
        return 1.0;
    }
    return std::clamp(double(createdAt.msecsTo(now)) / double(span), 0.0, 1.0);
}

double goalTimelineRatio(qint64 part, qint64 span) {
    const double ratio = double(part) / double(span);
    // 0 / 0 must be caught here because std::clamp passes not-a-number through; 5 / 0 is infinity
    // and clamps to 1.
    if (std::isnan(ratio)) {
        return 1.0;
    }
    return std::clamp(ratio, 0.0, 1.0);
}

bool goalIsOverdue(const QDateTime& deadline, const QDateTime& now) { return now > deadline; }

qint64 goalRemainingDays(const QDateTime& deadline, const QDateTime& now) {
    const qint64 micros = now.msecsTo(deadline) * 1000;
    // Division truncates toward zero, so a deadline 2 hours past also gives 0, not -1;
    // goalIsOverdue tells the two apart.
    return micros / 86'400'000'000LL;
}

QString goalRemainingDaysText(const AppLocalizations& texts, qint64 days) {
    const QString count = QString::number(days);
    return texts.pick(QStringLiteral("剩余 %1 天").arg(count), QStringLiteral("剩餘 %1 天").arg(count),
                      days == 1 ? QStringLiteral("1 day left") : QStringLiteral("%1 days left").arg(count));
}

QString goalDeadlineLabel(const AppLocalizations& texts, const QDateTime& deadline) {
    const QString date = formatLocalizedDate(texts, deadline);
    return texts.pick(QStringLiteral("截止日期: "), QStringLiteral("截止日期: "), QStringLiteral("Deadline: ")) + date;
}

QString goalOverdueText(const AppLocalizations& texts) {
    return texts.pick(QStringLiteral("已逾期"), QStringLiteral("已逾期"), QStringLiteral("Overdue"));
}

QString goalNoDeadlineText(const AppLocalizations& texts) {
    return texts.pick(QStringLiteral("未设置截止时间"), QStringLiteral("未設定截止時間"),
                      QStringLiteral("No deadline"));
}

}  // namespace verdane
