#pragma once
// The plugin of the single-action analysis: an agent's grateful reply to one action of a friend.
#include "features/agent_center/presentation/agent_plugin.h"

namespace verdane {

class SingleActionAnalysisPlugin : public AgentPlugin {
public:
    QString id() const override { return plugin_ids::singleActionAnalysis; }
    QString name() const override;
    QString description() const override;
    VerdaneIcon icon() const override;
};

}  // namespace verdane
