#pragma once
#include "core/di/container_wiring.h"

namespace verdane {

// The action assistant's chat history is dropped with the account it belongs to.
void agentPluginsWiring(ContainerWiring& wiring);

}  // namespace verdane
