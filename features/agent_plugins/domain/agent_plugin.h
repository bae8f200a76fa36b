#pragma once
// The AI agent plugins: single-action analysis, the daily summary and the
// action-record draft. Each is on by default, has version "1.0.0" and
// declares no routes.
#include "features/plugins/domain/app_plugin.h"

namespace verdane {

class AgentPlugin : public AppPlugin {
public:
    QString version() const override { return QStringLiteral("1.0.0"); }
    bool isEnabled() const override { return true; }
    std::vector<GoRoute> routes() const override { return {}; }
};

class SingleActionAnalysisPlugin : public AgentPlugin {
public:
    QString id() const override { return plugin_ids::singleActionAnalysis; }
    QString name() const override;
    QString description() const override;
    VerdaneIcon icon() const override;
};

class DailySummaryPlugin : public AgentPlugin {
public:
    QString id() const override { return plugin_ids::dailySummary; }
    QString name() const override;
    QString description() const override;
    VerdaneIcon icon() const override;
};

class ActionRecordDraftPlugin : public AgentPlugin {
public:
    QString id() const override { return plugin_ids::actionRecordDraft; }
    QString name() const override;
    QString description() const override;
    VerdaneIcon icon() const override;
};

}  // namespace verdane
