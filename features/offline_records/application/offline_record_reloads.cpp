// The record views of this app that lay queued records over their cached
// lists: when records leave the queue they read their caches again. Only
// controllers already made are asked; one made later reads the cache anyway.
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/offline_records/application/offline_queue_left_hooks.h"
#include "features/verdane/application/verdane_providers.h"

namespace verdane {

namespace {

void reloadHomeRecords(ProviderContainer& container) {
    if (container.exists(actionControllerProvider)) {
        auto reloading = container.read(actionControllerProvider)->reloadLocalData();
        Q_UNUSED(reloading);
    }
}

void reloadGoalRecords(ProviderContainer& container) {
    if (container.exists(goalControllerProvider)) {
        auto reloading = container.read(goalControllerProvider)->reloadLocalData();
        Q_UNUSED(reloading);
    }
}

const OfflineQueueLeftRegistration homeReload{OfflineQueueLeft::anyRecord, reloadHomeRecords};
const OfflineQueueLeftRegistration goalsReload{OfflineQueueLeft::anyRecord, reloadGoalRecords};

}  // namespace

}  // namespace verdane
