/*
 * Works out the time window, the visibility of streaks and the wording for achievements, as free
 * functions that keep no state. A period becomes half-open ranges of epoch milliseconds whose
 * edges are business midnights, and the poster's window text turns such a range back into two
 * days. The text functions choose their wording by the first condition that holds.
 */
#include "features/practice/domain/practice_achievement_rules.h"

#include "core/error/platform_errors.h"
#include "core/localization/feature_text.h"
#include "core/messages/feature_message.h"
#include "features/practice/domain/practice_hub_rules.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"


namespace verdane {
namespace {

constexpr qint64 achievementDayMs = PracticeScheduleRules::dayMs;
constexpr qint64 achievementOffsetMs = PracticeScheduleRules::offsetMs;

// The date is taken as midnight UTC and the offset is then subtracted, which gives the instant the
// day begins on the business clock, whatever time zone the device is set to.
qint64 achievementBusinessMidnight(const QDate& date) {
    return QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - achievementOffsetMs;
}

}  // namespace

PracticeAchievementWindow practiceAchievementWindow(const QString& period, qint64 now) {
    PracticeAchievementWindow window;
    const qint64 dayStart = PracticeScheduleRules::dayStart(now);
    const QDate date = PracticeScheduleRules::businessDate(now).date();
    if (period == QLatin1String("week")) {
        // Qt counts Monday as 1, so a Wednesday (3) goes back two days; the end is the following
        // Monday, itself outside the window.
        window.start = dayStart - qint64(date.dayOfWeek() - 1) * achievementDayMs;
        window.end = *window.start + 7 * achievementDayMs;
    } else if (period == QLatin1String("month")) {
        const QDate first(date.year(), date.month(), 1);
        window.start = achievementBusinessMidnight(first);
        // addMonths carries into the next year, so a December window ends at 1 January.
        window.end = achievementBusinessMidnight(first.addMonths(1));
    }
    if (window.start) {
        window.heatmapStart = *window.start;
        window.heatmapEnd = *window.end;
    } else {
        // 27 earlier days and today make 28; the end is the next midnight, so today counts in
        // full.
        window.heatmapStart = dayStart - 27 * achievementDayMs;
        window.heatmapEnd = dayStart + achievementDayMs;
    }
    return window;
}

bool practiceStreaksShown(bool historyComplete, const PracticeAchievements& achievements) {
    return historyComplete && achievements.unconfirmed == 0;
}

QString practiceMissedWindowMessage(const AppLocalizations& texts, const PracticeAchievements& achievements) {
    if (achievements.missed == 0) {
        return featureText(texts, QStringLiteral("这一段时光，你没有错过按时记录的窗口。"));
    }
    if (achievements.missedDays.size() > 5) {
        return featureMessage(texts, QStringLiteral("有 {p0} 次未能按时记录。每一次重新开始，都值得记下。"),
                              {achievements.missed});
    }
    return featureMessage(texts, QStringLiteral("{p0} 错过了按时窗口，下一次仍是新的开始。"),
                          {achievements.missedDays.join(QStringLiteral("、"))});
}

std::vector<PracticePlan> filterPracticeAchievementPlans(const std::vector<PracticePlan>& plans,
                                                         const QString& query) {
    // A blank query leaves an empty needle, which every name contains, so all plans come back in
    // their order.
    const QString needle = query.trimmed().toLower();
    std::vector<PracticePlan> found;
    for (const PracticePlan& plan : plans) {
        if (practice_json::optionalText(plan.json(), "name").value_or(QString()).toLower().contains(needle)) {
            found.push_back(plan);
        }
    }
    return found;
}

QString practiceAchievementPlanDescription(const AppLocalizations& texts, const PracticePlan& plan) {
    const QString status = plan.status();
    const QString text = status == QLatin1String("ACTIVE") || status == QLatin1String("COMPLETED") ||
                                 status == QLatin1String("CANCELED")
                             ? practicePlanStatusText(texts, status)
                             : featureText(texts, QStringLiteral("未开始"));
    const std::optional<qint64> createdAt = practice_json::optionalInteger(plan.json(), "createdAt");
    return text + QStringLiteral(" · ") + PracticeScheduleRules::dateKey(createdAt.value_or(0));
}

QString practicePosterDisplayName(const AppLocalizations& texts, const std::optional<QString>& profileName,
                                  const std::optional<QString>& accountName) {
    for (const std::optional<QString>& name : {profileName, accountName}) {
        // A name of blanks alone counts as missing, so the account name gets its turn.
        if (name && !name->trimmed().isEmpty()) {
            return name->trimmed();
        }
    }
    return texts.pick(QStringLiteral("未设置用户名"), QStringLiteral("未設定用戶名"), QStringLiteral("Username not set"));
}

QString practicePosterWindowText(qint64 start, qint64 end) {
    // The end is exclusive, hence the millisecond taken off: a week that ends at Monday's midnight
    // shows Sunday as its last day.
    return PracticeScheduleRules::dateKey(start) + QStringLiteral(" — ") + PracticeScheduleRules::dateKey(end - 1);
}

QString practicePosterStatusLine(const AppLocalizations& texts, bool showStreak, qint64 pendingSync) {
    // Tested first, so without streaks the pending count stays out even when it is above zero.
    if (!showStreak) {
        return featureText(texts, QStringLiteral("本机已下载历史 · 完整数据待更新"));
    }
    if (pendingSync > 0) {
        return featureMessage(texts, QStringLiteral("含 {p0} 次待同步记录"), {pendingSync});
    }
    return {};
}

}  // namespace verdane
