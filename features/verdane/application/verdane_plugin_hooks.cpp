/*
 * Supplies the override through which the plugin feature reaches the action controller; the
 * container comes in as an argument, so the controller is looked up at the moment of the call.
 */
#include "features/verdane/application/verdane_plugin_hooks.h"

#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/application/verdane_providers.h"

namespace verdane {
namespace {

QCoro::Task<> clearUnreadAnalyses(ProviderContainer& container) {
    // This shared pointer keeps the controller alive until the await ends, even if its entry is
    // rebuilt meanwhile.
    const auto controller = container.read(actionControllerProvider);
    auto clearing = controller->clearAllAiAnalysisUnreadFlags();
    co_await std::move(clearing);
}

}  // namespace

std::vector<ProviderOverride> verdanePluginOverrides() {
    return {analysisUnreadFlagsClearProvider.overrideWithValue(
        std::make_shared<AnalysisUnreadFlagsClear>(clearUnreadAnalyses))};
}

}  // namespace verdane
