/*
 * Defines the string state entry for the current path; its starting value ignores the Ref.
 */
#include "core/navigation/app_route_path.h"

namespace verdane {

const Provider<StateController<QString>> currentAppRoutePathProvider = makeStateProvider<QString>(
    QStringLiteral("currentAppRoutePathProvider"), [](Ref&) { return QStringLiteral("/login"); });

}  // namespace verdane
