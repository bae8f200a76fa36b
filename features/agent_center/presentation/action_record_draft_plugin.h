#pragma once
// The plugin of the action-record draft: the fields of an action filled in from one sentence.
#include "features/agent_center/presentation/agent_plugin.h"

namespace verdane {

class ActionRecordDraftPlugin : public AgentPlugin {
public:
    QString id() const override { return plugin_ids::actionRecordDraft; }
    QString name() const override;
    QString description() const override;
    VerdaneIcon icon() const override;
};

}  // namespace verdane
