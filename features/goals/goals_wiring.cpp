/*
 * Registers the goals feature with the app's container wiring. Two cleanup entries invalidate the
 * goal and custom-seed controllers, and two section entries supply the refresh command and the
 * title suffix of the goals destination. The callbacks capture no container but use the one handed
 * to them when they run, so nothing here depends on a controller existing at wiring time.
 */
#include "features/goals/goals_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/goal_filter_l10n.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "features/main_scaffold/application/main_section_title.h"

namespace verdane {
namespace {

// The scaffold's refresh command of the goals section is a manual refresh.
QCoro::Task<> refreshGoalsSection(QWidget*, ProviderContainer& container) {
    // The local shared pointer keeps the controller alive while the refresh is suspended, even if
    // a cleanup invalidates the provider meanwhile.
    const std::shared_ptr<GoalController> controller = container.read(goalControllerProvider);
    auto refreshing = controller->refreshGoals(true);
    co_await std::move(refreshing);
}

// The goals title names the filter the list shows; before the goal list
// exists there is none to name.
MainSectionTitle goalsSectionTitle() {
    return {.suffix = [](ProviderContainer& container, const AppLocalizations& texts) -> std::optional<QString> {
                // Tested before the read, so asking for a title does not itself touch a goal
                // controller that is not there yet.
                if (!container.exists(goalControllerProvider)) {
                    return std::nullopt;
                }
                return GoalFilterL10n::getPageTitleSuffix(
                    container.read(goalControllerProvider)->state().currentFilter, texts);
            },
            .follow = [](ProviderContainer& container, std::function<void()> changed) {
                return container.listen(goalControllerProvider, std::move(changed));
            }};
}

}  // namespace

// Each cleanup entry names its own slot and drops one provider, so the two controllers can be
// invalidated independently.
void goalsWiring(ContainerWiring& wiring) {
    addSessionCleanup(
        wiring, QStringLiteral("goalController"),
        {.slot = SessionCleanupSlot::goals,
         .invalidate = [](ProviderContainer& container) { container.invalidate(goalControllerProvider); }});
    addSessionCleanup(
        wiring, QStringLiteral("customSeedController"),
        {.slot = SessionCleanupSlot::customSeeds,
         .invalidate = [](ProviderContainer& container) { container.invalidate(customSeedControllerProvider); }});
    addMainSectionRefresh(wiring, MainDestination::goals, refreshGoalsSection);
    addMainSectionTitle(wiring, MainDestination::goals, goalsSectionTitle());
}

}  // namespace verdane
