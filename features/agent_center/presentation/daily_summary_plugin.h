#pragma once
// The plugin of the daily summary: an agent's reading of the day's actions.
#include "features/agent_center/presentation/agent_plugin.h"

namespace verdane {

class DailySummaryPlugin : public AgentPlugin {
public:
    QString id() const override { return plugin_ids::dailySummary; }
    QString name() const override;
    QString description() const override;
    VerdaneIcon icon() const override;
};

}  // namespace verdane
