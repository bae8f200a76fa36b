#pragma once
// The plugins of this release and what they need of the features they switch:
// the registry in its fixed order and the home feature's hook for the
// single-action analysis. The app adds these when it builds its container.
#include "core/di/provider.h"
#include "features/plugins/domain/app_plugin.h"

#include <vector>

namespace verdane {

// Single-action analysis, daily summary, action-record draft, the standard
// and the custom practice, read-aloud.
AppPluginList appPluginRegistry();
std::vector<ProviderOverride> pluginOverrides();

}  // namespace verdane
