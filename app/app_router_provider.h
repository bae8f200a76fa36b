#pragma once
// The application's router, built on first read (once privacy consent is
// given) and kept for the life of the container. It publishes the current
// path, follows sign-in changes and reports root-level moves.
#include "core/di/provider.h"
#include "core/navigation/app_router.h"

namespace verdane {

extern const Provider<AppRouter> goRouterProvider;

}  // namespace verdane
