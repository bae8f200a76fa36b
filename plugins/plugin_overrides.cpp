/*
 * Builds the app's plugin list and the provider overrides that put it into the container.
 * pluginOverrides() wraps a fresh list in the override of appPluginsProvider and then appends what
 * verdanePluginOverrides() gives.
 */
#include "plugins/plugin_overrides.h"

#include "features/agent_plugins/domain/agent_plugin.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/application/verdane_plugin_hooks.h"
#include "plugins/practice/practice_plugin.h"
#include "plugins/read_aloud/read_aloud_plugin.h"

namespace verdane {

// PracticePlugin is entered twice; only the PracticeType passed in tells the two entries apart.
AppPluginList appPluginRegistry() {
    return {
        std::make_shared<SingleActionAnalysisPlugin>(),
        std::make_shared<DailySummaryPlugin>(),
        std::make_shared<ActionRecordDraftPlugin>(),
        std::make_shared<PracticePlugin>(PracticeType::standard),
        std::make_shared<PracticePlugin>(PracticeType::custom),
        std::make_shared<ReadAloudPlugin>(),
    };
}

std::vector<ProviderOverride> pluginOverrides() {
    std::vector<ProviderOverride> overrides{
        appPluginsProvider.overrideWithValue(std::make_shared<AppPluginList>(appPluginRegistry()))};
    for (ProviderOverride& value : verdanePluginOverrides()) {
        overrides.push_back(std::move(value));
    }
    return overrides;
}

}  // namespace verdane
