/*
 * Registers one session clean-up entry that invalidates pageReadCacheProvider, so page reads
 * recorded for one account are dropped when the clean-ups run.
 */
#include "features/auth/auth_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"
#include "core/network/snapshots/page_read_cache.h"

namespace verdane {

void authWiring(ContainerWiring& wiring) {
    addSessionCleanup(wiring, QStringLiteral("pageReadCache"),
                      {.slot = SessionCleanupSlot::other,
                       .invalidate = [](ProviderContainer& container) { container.invalidate(pageReadCacheProvider); }});
}

}  // namespace verdane
