#pragma once
// The daily check-in dialog's texts and its reward list lines.
#include "features/profile/application/daily_reward_dialog_controller.h"

#include <QString>
#include <QWidget>

namespace verdane {

QString dailyRewardErrorText(const QWidget* context, const std::exception_ptr& error);

struct DailyRewardLine {
    QString key;  // "daily-reward-membership" or "daily-reward-points"
    QString text;
    std::optional<QString> lastDate;
};
// The membership line (when granted) then the points line (when granted).
QList<DailyRewardLine> dailyRewardPolicyLines(const QWidget* context, const DailyRewardPolicy& policy);
QList<DailyRewardLine> dailyRewardClaimLines(const QWidget* context, const DailyRewardClaim& claim);
// "#,##0.##" in the locale of `context`.
QString dailyRewardAmount(const QWidget* context, double amount);
// The claim granted membership but neither the level nor the expiry changed.
bool dailyRewardMembershipPreserved(const DailyRewardClaim& claim);

}  // namespace verdane
