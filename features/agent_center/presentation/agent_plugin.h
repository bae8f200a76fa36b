#pragma once
// The base of the AI agent plugins (single-action analysis, the daily summary
// and the action-record draft): each is on by default, has version "1.0.0" and
// declares no routes. The base holds the two dialogs of the access checks.
#include "features/plugins/domain/app_plugin.h"

class QWidget;

namespace verdane {

class AgentPlugin : public AppPlugin {
public:
    QString version() const override { return QStringLiteral("1.0.0"); }
    bool isEnabled() const override { return true; }
    std::vector<GoRoute> routes() const override { return {}; }

    // "点数不足": the required points and the available balance with two decimals; one "知道了".
    static void showInsufficientPointsDialog(QWidget* context, double availableBalance, double requiredPoints);
    // "会员权益暂不可用": the required and the current level's names; one "知道了".
    static void showInsufficientSubscriptionLevelDialog(QWidget* context, qint64 currentLevel, qint64 requiredLevel);
};

// "Plus", "Pro", "Pro+", "Max" for 1..4; "Free" for any other level.
QString subscriptionLevelName(qint64 level);

}  // namespace verdane
