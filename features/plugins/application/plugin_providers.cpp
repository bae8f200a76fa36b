#include "features/plugins/application/plugin_providers.h"

#include "core/di/distinct_provider.h"
#include "features/auth/application/auth_providers.h"

namespace verdane {
namespace {

// The account the switches belong to; renewed only when it changes.
const Provider<StateController<QString>> pluginUserIdProvider =
    makeDistinctProvider("pluginUserIdProvider", currentUserIdProvider);

}  // namespace

const Provider<AppPluginList> registeredPluginsProvider{"registeredPluginsProvider",
                                                        [](Ref&) { return std::make_shared<AppPluginList>(); }};

const Provider<PluginController> pluginControllerProvider{"pluginControllerProvider", [](Ref& ref) {
                                                              ref.watch(pluginUserIdProvider);
                                                              return std::make_shared<PluginController>();
                                                          }};

const Provider<AppPluginList> enabledPluginsProvider{"enabledPluginsProvider", [](Ref& ref) {
                                                         const auto registered = ref.watch(registeredPluginsProvider);
                                                         const auto switches = ref.watch(pluginControllerProvider);
                                                         auto enabled = std::make_shared<AppPluginList>();
                                                         for (const auto& plugin : *registered) {
                                                             if (plugin && switches->isEnabled(plugin->id())) {
                                                                 enabled->push_back(plugin);
                                                             }
                                                         }
                                                         return enabled;
                                                     }};

}  // namespace verdane
