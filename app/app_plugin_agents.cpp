/*
 * Gives the plugin page access to agent records through a set of callbacks: the loaded icon, a
 * view for it, a widget for requirements and price, and a way to follow changes. The first and
 * third read the record's present state and do not wait for it. The page therefore has to listen
 * as well and ask again when a change is reported.
 */
#include "app/app_plugin_agents.h"

#include "core/di/container_wiring.h"
#include "core/localization/app_localizations.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/presentation/widgets/agent_requirement_chips.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/settings/application/plugin_agent_lookup.h"

#include <memory>
#include <vector>

namespace verdane {
namespace {

// The codes of every agent plugin, whose records the page follows.
const QStringList& pluginAgentCodes() {
    static const QStringList codes{QStringLiteral("single-action-analysis"),
                                   QStringLiteral("multiple-action-analysis"),
                                   QStringLiteral("action-record-draft")};
    return codes;
}

// Gives a reference into the provider's state rather than a copy, so callers use it straight away.
const AsyncValue<AiAgent>& agentRecord(ProviderContainer& container, const QString& agentCode) {
    return container.read(aiAgentProvider(agentCode))->state();
}

// A record that holds both a value and an error does not count as loaded, so an older value is not
// shown once an error is set.
bool loaded(const AsyncValue<AiAgent>& record) { return record.hasValue() && !record.hasError(); }

PluginAgentLookup pluginAgentLookup(ProviderContainer& container) {
    return {
        .loadedIcon = [&container](const QString& agentCode) -> std::optional<PluginAgentIcon> {
            const AsyncValue<AiAgent>& record = agentRecord(container, agentCode);
            if (!loaded(record)) {
                return std::nullopt;
            }
            const AiAgent& agent = record.value();
            return PluginAgentIcon{.iconKey = agent.iconKey, .iconColor = agent.iconColor, .emoji = agent.iconEmoji};
        },
        .iconView = [](const PluginAgentIcon& icon, int size, std::optional<QColor> tint) -> QWidget* {
            // With a tint, the agent's own colour is dropped so that the two do not compete;
            // without one, the agent's colour is passed on.
            return new AiAgentIcon({.iconKey = icon.iconKey, .iconColor = tint ? std::nullopt : icon.iconColor,
                                    .emoji = icon.emoji},
                                   size, tint);
        },
        .requirements = [&container](const QString& agentCode, QWidget* context) -> QWidget* {
            const AsyncValue<AiAgent>& record = agentRecord(container, agentCode);
            // Tested before loading, so a record that reloads while it still has its value keeps
            // its chips and does not flash the spinner.
            if (loaded(record)) {
                const AiAgent& agent = record.value();
                auto* chips = new AgentRequirementChips(
                    agent.requiredVipLevel, {aiPriceSummary(AppLocalizations::of(context), agent.billingPolicy)},
                    context);
                chips->setObjectName(QStringLiteral("plugin-agent-requirements"));
                return chips;
            }
            if (record.isLoading()) {
                auto* spinner = new AppProgressRing(16, 2);
                spinner->setObjectName(QStringLiteral("plugin-agent-config-loading"));
                spinner->setFixedSize(16, 16);
                return spinner;
            }
            // Neither loaded nor loading, for example after a failure: there is nothing to show,
            // and the caller has to accept a null widget.
            return nullptr;
        },
        .listen = [&container](std::function<void()> changed) {
            // The same callback is registered for each listed code, and it is not told which agent
            // changed. An agent missing from pluginAgentCodes gets no notification.
            auto subscriptions = std::make_shared<std::vector<ProviderSubscription>>();
            for (const QString& code : pluginAgentCodes()) {
                subscriptions->push_back(container.listen(aiAgentProvider(code), changed));
            }
            // The caller holds one handle for the whole group. Closing it empties the shared list,
            // which destroys the subscriptions inside.
            return ProviderSubscription([subscriptions] { subscriptions->clear(); });
        },
    };
}

}  // namespace

void pluginAgentsWiring(ContainerWiring& wiring) {
    wiring.addOverride(pluginAgentLookupProvider.overrideWith([](Ref& ref) {
        return std::make_shared<PluginAgentLookup>(pluginAgentLookup(ref.container()));
    }));
}

}  // namespace verdane
