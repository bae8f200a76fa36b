#pragma once
// The path of the page currently shown (without query); "/login" until the
// router first reports.
#include "core/di/provider.h"

#include <QString>

namespace verdane {

extern const Provider<StateController<QString>> currentAppRoutePathProvider;

}  // namespace verdane
