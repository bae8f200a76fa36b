/*
 * Adds one session cleanup to the container wiring, pairing the `tavix` slot with
 * `invalidateTavixProviders` under the name `tavixReads`.
 */
#include "features/tavix/tavix_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"
#include "features/tavix/application/tavix_providers.h"

namespace verdane {

void tavixWiring(ContainerWiring& wiring) {
    addSessionCleanup(wiring, QStringLiteral("tavixReads"),
                      {.slot = SessionCleanupSlot::tavix, .invalidate = invalidateTavixProviders});
}

}  // namespace verdane
