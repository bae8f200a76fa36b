/*
 * Gathers cleanup entries while the container is wired and hands them out later in running order.
 * Filtering and sorting work on a copy, so the list behind the provider keeps the order of
 * registration.
 */
#include "core/auth/session_cleanup.h"

#include "core/di/container_wiring.h"

#include <algorithm>

namespace verdane {

const Provider<SessionCleanupHooks> sessionCleanupHooksProvider{
    "sessionCleanupHooksProvider", [](Ref&) { return std::make_shared<SessionCleanupHooks>(); }};

void addSessionCleanup(ContainerWiring& wiring, QString name, SessionCleanupEntry entry) {
    // The entry stays in the registration and is copied into the hooks, so the step can run again
    // for a new hooks object.
    wiring.addRegistration<SessionCleanupHooks>(
        sessionCleanupHooksProvider, std::move(name),
        [entry = std::move(entry)](SessionCleanupHooks& hooks) { hooks.entries.push_back(entry); });
}

std::vector<SessionCleanupEntry> sessionCleanupEntries(ProviderContainer& container, bool signIn) {
    std::vector<SessionCleanupEntry> entries;
    for (const SessionCleanupEntry& entry : container.read(sessionCleanupHooksProvider)->entries) {
        if (!(signIn && entry.logoutOnly)) {
            entries.push_back(entry);
        }
    }
    // Must be stable: plain sorting could swap two entries of one slot.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SessionCleanupEntry& a, const SessionCleanupEntry& b) { return a.slot < b.slot; });
    return entries;
}

}  // namespace verdane
