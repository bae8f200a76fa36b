#pragma once
#include "core/di/container_wiring.h"

namespace verdane {

// The AI agents' clean-up at sign-in and sign-out and their change-feed reloads.
void agentCenterWiring(ContainerWiring& wiring);

}  // namespace verdane
