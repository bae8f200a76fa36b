#include "features/practice/application/practice_overrides.h"

#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/offline_records/application/offline_queue_left_hooks.h"
#include "features/practice/application/practice_providers.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/application/verdane_refresh.h"

namespace verdane {

namespace {

QCoro::Task<bool> refreshPracticeForSync(ProviderContainer& container) { return refreshPracticeHome(container, false); }

// A queued practice entry that left the queue completed or changed occurrences on the service.
void reloadPracticeAfterQueue(ProviderContainer& container) {
    container.invalidate(practiceRemotePlansProvider);
    container.invalidate(practiceRemoteCalendarProvider);
    container.invalidate(practiceRemoteExecutionProvider);
}

// Here, beside the overrides the app calls, so that a build of static libraries keeps them.
const SyncRefreshRegistration practiceOnSync{syncDomain::practice, refreshPracticeForSync};
const OfflineQueueLeftRegistration practiceEntryLeftQueue{OfflineQueueLeft::practiceEntry, reloadPracticeAfterQueue};

}  // namespace

std::vector<ProviderOverride> practiceOverrides() {
    return {
        practiceHomeRefreshProvider.overrideWithValue(std::make_shared<PracticeHomeRefresh>(
            [](ProviderContainer& container, bool automatic) { return refreshPracticeHome(container, automatic); })),
        practiceInvalidationProvider.overrideWithValue(
            std::make_shared<PracticeInvalidation>([](ProviderContainer& container) { invalidatePracticeRemotes(container); })),
    };
}

}  // namespace verdane
