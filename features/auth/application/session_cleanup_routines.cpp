/*
 * Walks the session clean-up entries and runs each one's invalidate on the container. The flag
 * picks the list: true after a sign-in, false after a sign-out.
 */
#include "features/auth/application/session_cleanup_routines.h"

#include "core/auth/session_cleanup.h"
#include "core/di/provider.h"

namespace verdane {

void performLoginSuccessCleanup(ProviderContainer& container) {
    for (const SessionCleanupEntry& entry : sessionCleanupEntries(container, true)) {
        entry.invalidate(container);
    }
}

QCoro::Task<> performLogoutCleanup(ProviderContainer& container) {
    try {
        for (const SessionCleanupEntry& entry : sessionCleanupEntries(container, false)) {
            entry.invalidate(container);
        }
    } catch (...) {
    }
    // Nothing here suspends: the co_return makes this a coroutine, and the entries have run by the
    // time the caller holds the task.
    co_return;
}

}  // namespace verdane
