/*
 * Builds the plugin list and hands it to the container wiring as the value of appPluginsProvider.
 */
#include "plugins/plugins_wiring.h"

#include "core/di/container_wiring.h"
#include "features/agent_center/presentation/action_record_draft_plugin.h"
#include "features/agent_center/presentation/daily_summary_plugin.h"
#include "features/agent_center/presentation/single_action_analysis_plugin.h"
#include "features/plugins/application/plugin_providers.h"
#include "plugins/practice/practice_plugin.h"
#include "plugins/read_aloud/read_aloud_plugin.h"

namespace verdane {

// Every call makes new plugin objects, so the lists of two calls share none.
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

// The list is built here, when the wiring runs, and goes into the override as a shared pointer.
void pluginsWiring(ContainerWiring& wiring) {
    wiring.addOverride(appPluginsProvider.overrideWithValue(std::make_shared<AppPluginList>(appPluginRegistry())));
}

}  // namespace verdane
