#pragma once
// The container's sign-in session store, made over the application's storage
// service and disposed with the container. It also serves as the API client's
// session store for the authorization step.
#include "core/di/provider.h"

namespace verdane {

class AuthSessionService;

extern const Provider<AuthSessionService> authSessionServiceProvider;

}  // namespace verdane
