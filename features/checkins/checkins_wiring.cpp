/*
 * Registers a session cleanup entry that invalidates the check-in session repository, so that the
 * next use builds a new one instead of carrying the old one's state over.
 */
#include "features/checkins/checkins_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"
#include "features/checkins/application/checkin_session_providers.h"

namespace verdane {

void checkinsWiring(ContainerWiring& wiring) {
    addSessionCleanup(wiring, QStringLiteral("checkinSessions"),
                      {.slot = SessionCleanupSlot::tavix, .invalidate = [](ProviderContainer& container) {
                           container.invalidate(checkinSessionRepositoryProvider);
                       }});
}

}  // namespace verdane
