#pragma once
// What the plugins page shows of the AI agent behind each agent plugin. The
// app fills it in from the agents feature; without it nothing is looked up,
// the cards show their own icons and no requirement line.
#include "core/di/provider.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

struct PluginAgentIcon {
    std::optional<QString> iconKey;
    std::optional<QString> iconColor;
    std::optional<QString> emoji;
};

struct PluginAgentLookup {
    // The agent's icon fields once its record has loaded; none while it loads or after a failure.
    std::function<std::optional<PluginAgentIcon>(const QString& agentCode)> loadedIcon;
    // The agent's own icon of a size, tinted when a tint is given.
    std::function<QWidget*(const PluginAgentIcon& icon, int size, std::optional<QColor> tint)> iconView;
    // The line under a card's text: a 16 by 16 spinner keyed "plugin-agent-config-loading"
    // while the record loads, the compact requirement chips with one price line once
    // loaded, nothing after a failure; made under `context`, whose language and
    // container it takes, for the caller to place.
    std::function<QWidget*(const QString& agentCode, QWidget* context)> requirements;
    // Calls `changed` after every change of an agent record.
    std::function<ProviderSubscription(std::function<void()> changed)> listen;

    bool available() const { return bool(requirements); }
};

extern const Provider<PluginAgentLookup> pluginAgentLookupProvider;

// "single-action-analysis", "multiple-action-analysis" or "action-record-draft"
// for the three agent plugins; none for any other plugin.
std::optional<QString> agentCodeForPlugin(const QString& pluginId);

// What fills an agent card's icon box, the first case that applies.
struct PluginIconChoice {
    enum class Kind {
        agentEmoji,         // the agent has an emoji icon
        assistantGlyph,     // the action-record draft: the animated assistant glyph
        dailySummaryGlyph,  // the daily summary: `iconName` animated
        pluginGlyph,        // no agent or no icon key: the plugin's own icon
        agentIcon,          // the agent's icon tinted with the accent colour
    };
    Kind kind;
    QString iconName;  // for dailySummaryGlyph
    bool operator==(const PluginIconChoice&) const = default;
};
PluginIconChoice pluginIconChoice(const QString& pluginId, const std::optional<PluginAgentIcon>& agent);

}  // namespace verdane
