#pragma once
// Guards the routed page that holds `page` against being popped: while
// `mayPop` answers false the page stays and runs its own leave. The guard is
// installed once the page is shown inside a router view and goes with `page`.
#include "core/navigation/app_router.h"

class QWidget;

namespace verdane {

void guardRoutePop(QWidget* page, AppRouter::PopGuard mayPop);

}  // namespace verdane
