#pragma once
// The plugin registry and the current user's switches. The registry is empty
// here; the app's container gives the list of this release.
#include "core/di/provider.h"
#include "features/plugins/application/plugin_controller.h"
#include "features/plugins/domain/app_plugin.h"

#include <QCoroTask>

#include <functional>

namespace verdane {

// Every plugin the app knows, enabled or not, in registry order.
extern const Provider<AppPluginList> appPluginsProvider;
// The switches of the current user; rebuilt, and the old one disposed, for each account.
extern const Provider<PluginController> pluginControllerProvider;
// The registered plugins that the current user has switched on, in registry order.
extern const Provider<AppPluginList> enabledPluginsProvider;
// Per plugin id: true while its switch is being saved. Dropped when nothing watches it.
extern const ProviderFamily<StateController<bool>, QString> pluginSavingProvider;

// What switching the single-action analysis off clears: the unread mark of
// every loaded action's analysis. Nothing here; the home feature, which holds
// the actions, overrides it.
using AnalysisUnreadFlagsClear = std::function<QCoro::Task<>(ProviderContainer&)>;
extern const Provider<AnalysisUnreadFlagsClear> analysisUnreadFlagsClearProvider;

}  // namespace verdane
