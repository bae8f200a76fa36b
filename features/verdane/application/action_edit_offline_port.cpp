/*
 * Defines the port provider's default entry, which yields a null pointer until it is overridden.
 */
#include "features/verdane/application/action_edit_offline_port.h"

namespace verdane {

const Provider<ActionEditOfflinePort> actionEditOfflinePortProvider{
    "actionEditOfflinePortProvider", [](Ref&) { return std::shared_ptr<ActionEditOfflinePort>(); }};

}  // namespace verdane
