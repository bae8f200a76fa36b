/*
 * Registers two reloads: a courses change invalidates the team summaries and bumps the
 * course-service refresh, an AI feedback change only bumps it.
 */
#include "features/course_services/course_services_wiring.h"

#include "core/di/container_wiring.h"
#include "features/course_services/application/course_service_providers.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"

namespace verdane {

void courseServicesWiring(ContainerWiring& wiring) {
    addSyncReload(wiring, QStringLiteral("the team summaries"), syncDomain::courses, [](ProviderContainer& container) {
        // Invalidated before the bump, so anything the bump sets off finds the old summaries
        // already dropped.
        container.invalidate(teamSummariesProvider);
        container.read(courseServiceRefreshProvider)->bump();
    });
    addSyncReload(wiring, QStringLiteral("the course-service histories"), syncDomain::aiFeedback,
                  [](ProviderContainer& container) { container.read(courseServiceRefreshProvider)->bump(); });
}

}  // namespace verdane
