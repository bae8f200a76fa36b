/*
 * Connects the inspirations section to the application through one ContainerWiring. The section
 * refresh and the sync reload both come down to raising the counter of inspirationRefreshProvider,
 * so neither holds or calls a page directly, and the search button is supplied through a provider
 * override.
 */
#include "features/inspirations/inspirations_wiring.h"

#include "core/di/container_wiring.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/presentation/pages/inspirations_page.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"

namespace verdane {
namespace {

// The co_return makes this a coroutine that finishes as soon as the counter is raised; it does not
// wait for reads that follow from the raise.
QCoro::Task<> refreshInspirationsSection(QWidget*, ProviderContainer& container) {
    raiseInspirationCounter(container, inspirationRefreshProvider);
    co_return;
}

}  // namespace

void inspirationsWiring(ContainerWiring& wiring) {
    addMainSectionRefresh(wiring, MainDestination::inspirations, refreshInspirationsSection);
    addSyncReload(wiring, QStringLiteral("the inspirations"), syncDomain::inspirations,
                  [](ProviderContainer& container) { raiseInspirationCounter(container, inspirationRefreshProvider); });
    wiring.addOverride(inspirationSectionSearchButtonProvider.overrideWith([](Ref&) {
        return std::make_shared<InspirationSectionSearchButton>(
            InspirationSectionSearchButton{[](ProviderContainer& container, QWidget* bar) -> QWidget* {
                return new InspirationSearchButton(container, bar);
            }});
    }));
}

}  // namespace verdane
