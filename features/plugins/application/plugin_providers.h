#pragma once
// The plugin registry and the current user's switches. No plugin is
// registered and none is switched on by default; the app's container gives
// the registered plugins and the switches as overrides once they exist.
#include "core/di/provider.h"
#include "features/plugins/application/plugin_controller.h"
#include "features/plugins/domain/app_plugin.h"

namespace verdane {

// Every plugin the app knows, enabled or not.
extern const Provider<AppPluginList> registeredPluginsProvider;
// The switches of the current user; rebuilt for each account.
extern const Provider<PluginController> pluginControllerProvider;
// The registered plugins that the current user has switched on, in registry order.
extern const Provider<AppPluginList> enabledPluginsProvider;

}  // namespace verdane
