#pragma once
// The tasks whose owner is the container itself: work a provider starts for
// the value it builds (a first load, a refresh behind the cache), which may
// outlive that value but not the container. Shutdown awaits its idle().
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

namespace verdane {

extern const Provider<OwnedTasks> containerTasksProvider;

}  // namespace verdane
