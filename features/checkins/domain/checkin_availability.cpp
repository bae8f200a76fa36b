/*
 * Turns a check-in's blocking code and its scope into texts in the current language. Both
 * functions compare the service's values exactly, case included, and share the "unknownScope" text
 * for what they do not recognise.
 */
#include "features/checkins/domain/checkin_availability.h"

#include "core/localization/topic_texts.h"

namespace verdane {

QString checkinAvailabilityMessage(const AppLocalizations& texts, const TavixCheckin& checkin) {
    const std::optional<QString>& code = checkin.submissionBlockedCode;
    const std::optional<qint64>& remaining = checkin.currentPeriodRemaining;
    // A code outranks the count: a closed window with 0 remaining gets the window's text, while 0
    // without a code reads as used up. A missing count is not taken as zero.
    if (code == QStringLiteral("TAVIX_CHECKIN_FREQUENCY_LIMIT") || (!code && remaining && *remaining <= 0)) {
        const QString& unit = checkin.frequencyUnit;
        if (unit == QStringLiteral("DAY")) {
            return texts.pick(QStringLiteral("本日打卡次数已用完"), QStringLiteral("本日打卡次數已用完"),
                              QStringLiteral("No check-ins left today"));
        }
        if (unit == QStringLiteral("WEEK")) {
            return texts.pick(QStringLiteral("本周打卡次数已用完"), QStringLiteral("本週打卡次數已用完"),
                              QStringLiteral("No check-ins left this week"));
        }
        if (unit == QStringLiteral("MONTH")) {
            return texts.pick(QStringLiteral("本月打卡次数已用完"), QStringLiteral("本月打卡次數已用完"),
                              QStringLiteral("No check-ins left this month"));
        }
        // Another or empty unit still gets a used-up text, only without naming a period.
        return texts.pick(QStringLiteral("可用打卡次数已用完"), QStringLiteral("可用打卡次數已用完"),
                          QStringLiteral("No check-ins remaining"));
    }
    if (code == QStringLiteral("COURSE_CHECKIN_WINDOW_NOT_OPEN")) {
        return v149Text(texts, QStringLiteral("windowNotOpen"));
    }
    if (code == QStringLiteral("COURSE_CHECKIN_WINDOW_CLOSED")) {
        return v149Text(texts, QStringLiteral("windowClosed"));
    }
    // Two different codes share one text, so the user is not told which of them applied.
    if (code == QStringLiteral("COURSE_CHECKIN_TERM_NOT_ELIGIBLE") || code == QStringLiteral("COURSE_CHECKIN_NOT_VISIBLE")) {
        return v149Text(texts, QStringLiteral("ineligible"));
    }
    // Also reached without a code while check-ins remain, for example 2, so the result says
    // nothing about whether the check-in is open.
    return v149Text(texts, QStringLiteral("unknownScope"));
}

QString checkinScopeLabel(const AppLocalizations& texts, const QString& scope) {
    if (scope == QStringLiteral("GLOBAL")) {
        return texts.pick(QStringLiteral("公开打卡"), QStringLiteral("公開打卡"), QStringLiteral("Public check-ins"));
    }
    if (scope == QStringLiteral("COURSE")) {
        return texts.pick(QStringLiteral("课程打卡"), QStringLiteral("課程打卡"), QStringLiteral("Course check-ins"));
    }
    if (scope == QStringLiteral("STAGE")) {
        return texts.pick(QStringLiteral("本阶打卡"), QStringLiteral("本階打卡"), QStringLiteral("Stage check-ins"));
    }
    // The term label comes from the topic texts, unlike the three scopes above.
    if (scope == QStringLiteral("TERM")) {
        return v149Text(texts, QStringLiteral("termCheckin"));
    }
    return v149Text(texts, QStringLiteral("unknownScope"));
}

}  // namespace verdane
