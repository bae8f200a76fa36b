#include "features/auth/application/session_cleanup_routines.h"

#include "core/auth/session_cleanup.h"
#include "core/di/provider.h"
#include "core/network/snapshots/page_read_cache.h"

namespace verdane {
namespace {

// Recorded page reads belong to one account.
const SessionCleanupRegistration pageReadsCleanup{
    {.slot = SessionCleanupSlot::other,
     .invalidate = [](ProviderContainer& container) { container.invalidate(pageReadCacheProvider); }}};

}  // namespace

void performLoginSuccessCleanup(ProviderContainer& container) {
    for (const SessionCleanupEntry& entry : sessionCleanupEntries(true)) {
        entry.invalidate(container);
    }
}

QCoro::Task<> performLogoutCleanup(ProviderContainer& container) {
    try {
        for (const SessionCleanupEntry& entry : sessionCleanupEntries(false)) {
            entry.invalidate(container);
        }
    } catch (...) {
    }
    co_return;
}

}  // namespace verdane
