#include "features/verdane/verdane_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/application/verdane_refresh.h"

namespace verdane {
namespace {

// The scaffold's refresh command of the home section runs the home refresh.
QCoro::Task<> refreshHomeSection(QWidget* view, ProviderContainer& container) {
    auto refreshing = refreshVerdaneHome(view, container);
    co_await std::move(refreshing);
}

// Switching the single-action analysis off clears the unread mark of every loaded action's analysis.
QCoro::Task<> clearUnreadAnalyses(ProviderContainer& container) {
    const auto controller = container.read(actionControllerProvider);
    auto clearing = controller->clearAllAiAnalysisUnreadFlags();
    co_await std::move(clearing);
}

}  // namespace

void verdaneWiring(ContainerWiring& wiring) {
    addSessionCleanup(
        wiring, QStringLiteral("actionController"),
        {.slot = SessionCleanupSlot::actions,
         .invalidate = [](ProviderContainer& container) { container.invalidate(verdaneControllerProvider); }});
    addMainSectionRefresh(wiring, MainDestination::verdane, refreshHomeSection);
    wiring.addOverride(analysisUnreadFlagsClearProvider.overrideWithValue(
        std::make_shared<AnalysisUnreadFlagsClear>(clearUnreadAnalyses)));
}

}  // namespace verdane
