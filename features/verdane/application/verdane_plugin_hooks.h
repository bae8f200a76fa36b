#pragma once
// What the home feature adds to the plugins below it: switching the
// single-action analysis off clears the unread mark of every loaded action's
// analysis. The app adds these overrides when it builds its container.
#include "core/di/provider.h"

#include <vector>

namespace verdane {

std::vector<ProviderOverride> verdanePluginOverrides();

}  // namespace verdane
