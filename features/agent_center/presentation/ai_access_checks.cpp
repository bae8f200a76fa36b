/*
 * Decides whether an agent may be used now and tells the user when it may not.
 * prepareScenarioAgentUse() loads the agent, then checks its type, the membership level and
 * finally the balance through ensureAiAgentBalance(); the first check that fails ends the run.
 * Both are coroutines that hold the context widget weakly and give up silently once it is gone,
 * while the container is held by reference and must outlive them.
 */
#include "features/agent_center/presentation/ai_access_checks.h"

#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/settled.h"
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_center/domain/entities/ai_billing_preflight.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/application/ai_agent_reads.h"

#include <QPointer>
#include <QWidget>

namespace verdane {

QCoro::Task<bool> ensureAiAgentBalance(QWidget* context, ProviderContainer& container, AiAgent agent, qint64 level,
                                       bool conversationStart) {
    if (agent.billingPolicy.isAlwaysFree()) {
        co_return true;
    }
    // The price depends on the policy, on whether this is a chat agent, on whether a conversation
    // starts, and on the membership level; a result of zero or less needs no balance read.
    const double required =
        aiRequiredBalance(agent.billingPolicy, agent.agentType == QLatin1String("CHAT"), conversationStart, level);
    if (!(required > 0)) {
        co_return true;
    }
    const QPointer<QWidget> view(context);
    auto reading = settled(readFreshAiBalance(container));
    const Settled<AiBalanceOverview> overview = co_await std::move(reading);
    // The widget can be destroyed during the read. There is then nowhere to show a message, so the
    // answer is no.
    if (!view) {
        co_return false;
    }
    if (overview.error) {
        diagnosticErrorSnackBar(view, overview.error);
        co_return false;
    }
    // An exact match is enough: with 5 points required, a balance of 5 goes ahead and 4.99 brings
    // up the dialog.
    if (overview.value->availableBalance >= required) {
        co_return true;
    }
    AgentPlugin::showInsufficientPointsDialog(view, overview.value->availableBalance, required);
    co_return false;
}

QCoro::Task<std::optional<AiAgent>> prepareScenarioAgentUse(QWidget* context, ProviderContainer& container,
                                                            QString agentCode) {
    const QPointer<QWidget> view(context);
    auto reading = settled(readAiAgent(container, agentCode));
    Settled<AiAgent> agent = co_await std::move(reading);
    if (!view) {
        co_return std::nullopt;
    }
    if (agent.error) {
        diagnosticErrorSnackBar(view, agent.error, {.backgroundColor = AppTheme::of(view)->scheme.error});
        co_return std::nullopt;
    }
    if (agent.value->agentType != QLatin1String("SCENARIO")) {
        RefreshSnackBar::show(view,
                              appInlineText(view, "当前智能体配置与此功能不匹配", "目前智能體設定與此功能不相符",
                                            "The current agent configuration is incompatible with this feature"),
                              std::chrono::milliseconds(4000));
        co_return std::nullopt;
    }
    // An unknown level leads to a profile reload that is awaited before the level is read below; a
    // level already known is used without a reload.
    if (!container.read(aiProfileHooksProvider)->membershipLevel(container)) {
        auto reloading = reloadAiProfile(container);
        co_await std::move(reloading);
        if (!view) {
            co_return std::nullopt;
        }
    }
    const qint64 level = aiMembershipLevel(container);
    // With a required level of 2, level 1 is turned away here and level 2 continues. This runs
    // before the balance check, so a user short of both sees only the membership notice.
    if (level < agent.value->requiredVipLevel) {
        AgentPlugin::showInsufficientSubscriptionLevelDialog(view, level, agent.value->requiredVipLevel);
        co_return std::nullopt;
    }
    // Priced as the start of a conversation, at the level just checked.
    auto checking = ensureAiAgentBalance(view, container, *agent.value, level, true);
    const bool allowed = co_await std::move(checking);
    co_return allowed ? agent.value : std::nullopt;
}

}  // namespace verdane
