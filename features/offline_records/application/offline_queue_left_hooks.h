#pragma once
// What reloads when records leave the offline queue (confirmed by a sync or
// deleted by the user): the views that lay queued records over their cached
// lists. A subsystem adds its reload beside its own code:
//
//   const OfflineQueueLeftRegistration plansReload{OfflineQueueLeft::practiceEntry,
//       [](ProviderContainer& c) { c.invalidate(practiceRemotePlansProvider); }};
#include "core/di/provider.h"

#include <functional>
#include <vector>

namespace verdane {

enum class OfflineQueueLeft {
    // Any record left.
    anyRecord,
    // One of those that left was a practice entry.
    practiceEntry,
};

using OfflineQueueLeftReload = std::function<void(ProviderContainer&)>;

struct OfflineQueueLeftHooks {
    std::vector<OfflineQueueLeftReload> anyRecord;
    std::vector<OfflineQueueLeftReload> practiceEntry;
};

struct OfflineQueueLeftRegistration {
    OfflineQueueLeftRegistration(OfflineQueueLeft when, OfflineQueueLeftReload reload);
};

// Everything registered so far.
extern const Provider<OfflineQueueLeftHooks> offlineQueueLeftHooksProvider;

}  // namespace verdane
