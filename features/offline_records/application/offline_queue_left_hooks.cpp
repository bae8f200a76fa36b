#include "features/offline_records/application/offline_queue_left_hooks.h"

namespace verdane {

namespace {

OfflineQueueLeftHooks& registeredQueueLeftHooks() {
    static OfflineQueueLeftHooks hooks;
    return hooks;
}

}  // namespace

OfflineQueueLeftRegistration::OfflineQueueLeftRegistration(OfflineQueueLeft when, OfflineQueueLeftReload reload) {
    auto& hooks = registeredQueueLeftHooks();
    (when == OfflineQueueLeft::practiceEntry ? hooks.practiceEntry : hooks.anyRecord).push_back(std::move(reload));
}

const Provider<OfflineQueueLeftHooks> offlineQueueLeftHooksProvider{
    "offlineQueueLeftHooksProvider",
    [](Ref&) { return std::make_shared<OfflineQueueLeftHooks>(registeredQueueLeftHooks()); }};

}  // namespace verdane
