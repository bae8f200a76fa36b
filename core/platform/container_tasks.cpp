/*
 * Defines the provider that builds a default-constructed OwnedTasks, held by shared pointer.
 */
#include "core/platform/container_tasks.h"

namespace verdane {

const Provider<OwnedTasks> containerTasksProvider{"containerTasksProvider",
                                                  [](Ref&) { return std::make_shared<OwnedTasks>(); }};

}  // namespace verdane
