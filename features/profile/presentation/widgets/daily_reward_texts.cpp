/*
 * Turns check-in rewards and errors into the localized text the dialog shows. What is offered (the
 * policy) and what was received (the claim) go through the same two line helpers, so both read
 * alike. Each line carries a key, which the dialog uses as an object name and to choose icon and
 * colour. Nothing is stored here: language and number format are taken from the context widget on
 * each call.
 */
#include "features/profile/presentation/widgets/daily_reward_texts.h"

#include "core/localization/app_inline_text.h"
#include "features/profile/domain/membership_status.h"

#include <QLocale>

#include <cmath>

namespace verdane {
namespace {

QString membershipLine(const QWidget* context, qint64 level, qint64 days) {
    const QString name = membershipLevelName(level);
    const AppLocalizations& texts = AppLocalizations::of(context);
    // Only the English text has a singular: 1 gives "1 calendar day" and 30 gives "30 calendar
    // days". Each arg() applies to its literal alone, before the level name is joined on, so a
    // percent sign in the name would not be replaced.
    return texts.pick(name + QStringLiteral(" 会员 · %1 个日历日").arg(days),
                      name + QStringLiteral(" 會員 · %1 個日曆日").arg(days),
                      name + (days == 1 ? QStringLiteral(" membership · 1 calendar day")
                                        : QStringLiteral(" membership · %1 calendar days").arg(days)));
}

DailyRewardLine pointsLine(const QWidget* context, double amount, std::optional<qint64> validity,
                           std::optional<QString> lastDate) {
    const QString value = dailyRewardAmount(context, amount);
    const AppLocalizations& texts = AppLocalizations::of(context);
    QString text;
    // No validity means points without a time limit. An amount of 50 gives "+50 points" in
    // English, and with a validity of 7 it gives "+50 limited-time points · valid for 7 days".
    if (!validity) {
        text = texts.pick(QStringLiteral("+%1 点数").arg(value), QStringLiteral("+%1 點數").arg(value),
                          QStringLiteral("+%1 points").arg(value));
    } else {
        text = texts.pick(QStringLiteral("+%1 限时点数 · 有效 %2 天").arg(value).arg(*validity),
                          QStringLiteral("+%1 限時點數 · 有效 %2 天").arg(value).arg(*validity),
                          QStringLiteral("+%1 limited-time points · valid for %2 days").arg(value).arg(*validity));
    }
    std::optional<QString> last;
    if (lastDate) {
        last = texts.pick(QStringLiteral("最后有效日："), QStringLiteral("最後有效日："),
                          QStringLiteral("Last usable date: ")) +
               *lastDate;
    }
    return {QStringLiteral("daily-reward-points"), text, last};
}

}  // namespace

QString dailyRewardErrorText(const QWidget* context, const std::exception_ptr& error) {
    switch (dailyRewardErrorKind(error)) {
        case DailyRewardErrorKind::balanceLimit:
            return appInlineText(context, "领取后点数将超过系统余额上限，请联系管理员处理。",
                                 "領取後點數將超過系統餘額上限，請聯絡管理員處理。",
                                 "This reward would exceed the points balance limit. Please contact an administrator.");
        case DailyRewardErrorKind::disabled:
            return appInlineText(context, "管理员目前暂停了每日签到奖励，请稍后再来。",
                                 "管理員目前暫停了每日簽到獎勵，請稍後再來。",
                                 "Daily check-in rewards are currently paused. Please try again later.");
        case DailyRewardErrorKind::alreadyClaimed:
            return appInlineText(context, "今日奖励已经领取，明天再来吧。", "今日獎勵已經領取，明天再來吧。",
                                 "You have already claimed today's rewards. Come back tomorrow.");
        case DailyRewardErrorKind::network:
            return appInlineText(context, "网络错误，请检查网络连接", "網路錯誤，請檢查網路連線",
                                 "Network error, please check your connection");
        // Leaves the switch for the general text below, which also serves any value without a
        // case. There is no default label, so compilers can warn when a new kind is left out.
        case DailyRewardErrorKind::unconfirmed:
            break;
    }
    return appInlineText(context, "签到状态暂时无法确认，请稍后重试。", "簽到狀態暫時無法確認，請稍後重試。",
                         "We couldn't confirm your check-in status. Please try again.");
}

// Formats with two decimals and then strips what is not needed. In English 1234.5 becomes
// "1,234.50" and then "1,234.5", while 1200 goes from "1,200.00" through "1,200." to "1,200".
QString dailyRewardAmount(const QWidget* context, double amount) {
    const QLocale locale(AppLocalizations::of(context).localeName());
    const double rounded = std::round(amount * 100) / 100;
    QString text = locale.toString(rounded, 'f', 2);
    const QString point = locale.decimalPoint();
    // Zeros are stripped only when a decimal point is present. The loop stops at that point, so
    // the zeros of the whole part stay.
    if (text.contains(point)) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    return text;
}

// With both rewards switched off the list is empty. An offer has no last usable date yet, so the
// points line is given none.
QList<DailyRewardLine> dailyRewardPolicyLines(const QWidget* context, const DailyRewardPolicy& policy) {
    QList<DailyRewardLine> lines;
    if (policy.membershipRewardEnabled) {
        lines.push_back({QStringLiteral("daily-reward-membership"),
                         membershipLine(context, policy.vipLevel, policy.membershipDurationDays), std::nullopt});
    }
    if (policy.pointsRewardEnabled) {
        lines.push_back(pointsLine(context, policy.pointsRewardAmount, policy.pointsValidityDays, std::nullopt));
    }
    return lines;
}

QList<DailyRewardLine> dailyRewardClaimLines(const QWidget* context, const DailyRewardClaim& claim) {
    QList<DailyRewardLine> lines;
    if (claim.membershipRewarded) {
        lines.push_back({QStringLiteral("daily-reward-membership"),
                         membershipLine(context, 1, claim.membershipDurationDays), std::nullopt});
    }
    if (claim.pointsRewarded) {
        // Unlike the policy, a claim can carry an expiry date; when it does, the line gets the
        // last usable date that the dialog prints beneath it.
        lines.push_back(pointsLine(context, claim.pointsAmount, claim.pointsValidityDays, claim.pointsExpiresOn));
    }
    return lines;
}

bool dailyRewardMembershipPreserved(const DailyRewardClaim& claim) {
    // All three tests are needed. A check-in that gave only points also leaves the membership
    // unchanged, and an extension can keep the level while moving the expiry. Level 2 before and
    // after with the same expiry gives true; a later expiry gives false.
    return claim.membershipRewarded && claim.vipLevelBefore == claim.vipLevelAfter &&
           claim.vipExpireTimeBefore == claim.vipExpireTimeAfter;
}

}  // namespace verdane
