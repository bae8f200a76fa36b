/*
 * Maps plugin ids to agent codes and decides which icon a plugin card shows. The lookup provider's
 * default has empty functions, so its available() returns false until the app supplies a filled
 * one.
 */
#include "features/settings/application/plugin_agent_lookup.h"

#include "features/plugins/domain/app_plugin.h"

namespace verdane {

const Provider<PluginAgentLookup> pluginAgentLookupProvider{"pluginAgentLookupProvider",
                                                            [](Ref&) { return std::make_shared<PluginAgentLookup>(); }};

std::optional<QString> agentCodeForPlugin(const QString& pluginId) {
    if (pluginId == plugin_ids::singleActionAnalysis) {
        return QStringLiteral("single-action-analysis");
    }
    if (pluginId == plugin_ids::dailySummary) {
        return QStringLiteral("multiple-action-analysis");
    }
    if (pluginId == plugin_ids::actionRecordDraft) {
        return QStringLiteral("action-record-draft");
    }
    return std::nullopt;
}

PluginIconChoice pluginIconChoice(const QString& pluginId, const std::optional<PluginAgentIcon>& agent) {
    using Kind = PluginIconChoice::Kind;
    // True implies that `agent` is set, which the dereference in the daily summary case relies on.
    const bool hasKey = agent && agent->iconKey && !agent->iconKey->isEmpty();
    // Tested before the plugin id, so an emoji wins even for the draft and summary plugins. An
    // empty string counts as no emoji.
    if (agent && agent->emoji && !agent->emoji->isEmpty()) {
        return {Kind::agentEmoji, {}};
    }
    if (pluginId == plugin_ids::actionRecordDraft) {
        return {Kind::assistantGlyph, {}};
    }
    if (pluginId == plugin_ids::dailySummary) {
        return {Kind::dailySummaryGlyph, hasKey ? *agent->iconKey : QStringLiteral("material-symbols:local_cafe")};
    }
    // Reached by the remaining plugins, including those without an agent.
    if (!hasKey) {
        return {Kind::pluginGlyph, {}};
    }
    return {Kind::agentIcon, {}};
}

}  // namespace verdane
