#pragma once
// Switches plugins on and off and opens each plugin's own settings. As
// "Plugin Management" (the page of "/plugins") it lists read-aloud and the
// practice plugin; as "AI integrations" the three agent plugins and the way
// to the automatic analysis preference. No switch shows before the user's
// switches have loaded.
#include "core/platform/owned_tasks.h"
#include "features/plugins/domain/app_plugin.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace verdane {

class ProviderContainer;
class ProviderSubscription;

class PluginsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    PluginsPage(ProviderContainer& container, bool integratedIntelligence, QWidget* parent = nullptr);
    ~PluginsPage() override;

    bool integratedIntelligence() const { return integratedIntelligence_; }
    // The registered plugins this page lists, in registry order.
    AppPluginList listedPlugins() const;
    // Switches a plugin as its row's switch does.
    QCoro::Task<> changeSwitch(QString pluginId, bool enabled);

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;
    QMargins bodyMargins() const override { return {16, 16, 16, 16}; }

private:
    void watch();
    QWidget* buildSettingsRow(const AppPlugin& plugin, bool on);
    QWidget* buildAgentCard(const AppPlugin& plugin, bool on);
    QWidget* buildIconBox(const AppPlugin& plugin);
    QWidget* buildAnalysisPreferenceRow();

    ProviderContainer& container_;
    bool integratedIntelligence_;
    std::vector<std::unique_ptr<ProviderSubscription>> watched_;
    OwnedTasks tasks_;
};

// The name and, for agent plugins, the description the page shows in the current language.
QString localizedPluginName(const QWidget* context, const AppPlugin& plugin);
QString localizedPluginDescription(const QWidget* context, const AppPlugin& plugin);

}  // namespace verdane
