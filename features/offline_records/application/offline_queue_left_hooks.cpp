/*
 * Collects reload callbacks in a container entry that starts out empty. Each wiring call registers
 * a step that appends one callback to the list for its trigger.
 */
#include "features/offline_records/application/offline_queue_left_hooks.h"

#include "core/di/container_wiring.h"

namespace verdane {

const Provider<OfflineQueueLeftHooks> offlineQueueLeftHooksProvider{
    "offlineQueueLeftHooksProvider", [](Ref&) { return std::make_shared<OfflineQueueLeftHooks>(); }};

void addOfflineQueueLeftReload(ContainerWiring& wiring, QString name, OfflineQueueLeft when,
                               OfflineQueueLeftReload reload) {
    // Used only in the registration's description: practiceEntry with the name "plans" gives "a
    // practice entry left reloads plans".
    const QString whenName = when == OfflineQueueLeft::practiceEntry ? QStringLiteral("a practice entry left")
                                                                     : QStringLiteral("any record left");
    // The step copies the callback into the hooks instead of moving it, so the same registration
    // can be applied again to another hooks object.
    wiring.addRegistration<OfflineQueueLeftHooks>(
        offlineQueueLeftHooksProvider, whenName + QStringLiteral(" reloads ") + name,
        [when, reload = std::move(reload)](OfflineQueueLeftHooks& hooks) {
            (when == OfflineQueueLeft::practiceEntry ? hooks.practiceEntry : hooks.anyRecord).push_back(reload);
        });
}

}  // namespace verdane
