#pragma once
// The container's sign-in session store, made over the application's storage
// service and disposed with the container. Its wiring makes it the API
// client's session store for the authorization step.
#include "core/di/provider.h"

namespace verdane {

class AuthSessionService;
class ContainerWiring;

extern const Provider<AuthSessionService> authSessionServiceProvider;

// The session store as the authorization step's port.
void authSessionWiring(ContainerWiring& wiring);

}  // namespace verdane
