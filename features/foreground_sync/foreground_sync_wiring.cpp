/*
 * Registers the home and goals refreshes with the sync hooks. Both read their controller from the
 * container when they run, and answer whether the refresh worked.
 */
#include "features/foreground_sync/foreground_sync_wiring.h"

#include "core/di/container_wiring.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/verdane/application/verdane_providers.h"

namespace verdane {
namespace {

QCoro::Task<bool> refreshHomeForSync(ProviderContainer& container) {
    // The shared pointer keeps the controller alive while its refresh is awaited.
    const std::shared_ptr<ActionController> controller = container.read(verdaneControllerProvider);
    auto refreshing = controller->refreshHomePage();
    co_return co_await std::move(refreshing);
}

QCoro::Task<bool> refreshGoalsForSync(ProviderContainer& container) {
    const std::shared_ptr<GoalController> controller = container.read(goalControllerProvider);
    auto refreshing = controller->refreshGoals();
    co_await std::move(refreshing);
    // The awaited call gives no result here, so success is read from the state. A controller no
    // longer mounted counts as a failure, and is tested before its state is read.
    co_return controller->mounted() && !controller->state().failure;
}

}  // namespace

void foregroundSyncWiring(ContainerWiring& wiring) {
    addSyncRefresh(wiring, QStringLiteral("home"), syncDomain::actions, refreshHomeForSync);
    addSyncRefresh(wiring, QStringLiteral("goals"), syncDomain::goals, refreshGoalsForSync);
}

}  // namespace verdane
