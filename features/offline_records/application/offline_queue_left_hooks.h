#pragma once
// What reloads when records leave the offline queue (confirmed by a sync or
// deleted by the user): the views that lay queued records over their cached
// lists. A subsystem adds its reload in its wiring function:
//
//   addOfflineQueueLeftReload(wiring, QStringLiteral("plans"), OfflineQueueLeft::practiceEntry,
//       [](ProviderContainer& c) { c.invalidate(practiceRemotePlansProvider); });
#include "core/di/provider.h"

#include <functional>
#include <vector>

namespace verdane {

class ContainerWiring;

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

// Everything wired into the container; nothing unless wired.
extern const Provider<OfflineQueueLeftHooks> offlineQueueLeftHooksProvider;

void addOfflineQueueLeftReload(ContainerWiring& wiring, QString name, OfflineQueueLeft when,
                               OfflineQueueLeftReload reload);

}  // namespace verdane
