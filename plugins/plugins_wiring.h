#pragma once
// The plugins of this release, put into the app's container: the registry in
// its fixed order.
#include "features/plugins/domain/app_plugin.h"

namespace verdane {

class ContainerWiring;

// Single-action analysis, daily summary, action-record draft, the standard
// and the custom practice, read-aloud.
AppPluginList appPluginRegistry();
void pluginsWiring(ContainerWiring& wiring);

}  // namespace verdane
