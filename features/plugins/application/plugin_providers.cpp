/*
 * Wires the plugin controller to the account, the storage and the app's plugin list, and derives
 * the list of enabled plugins from it. The controller knows nothing of providers: its two hooks
 * reach the container through a weak pointer, so a hook that runs after the container is gone does
 * nothing. The registry and the unread clearing are empty defaults meant to be overridden.
 */
#include "features/plugins/application/plugin_providers.h"

#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"

#include <QPointer>

namespace verdane {
namespace {

// `clear` is taken by value so that the callable lives in the coroutine frame until its task has
// finished.
QCoro::Task<> clearWhileOpen(QPointer<ProviderContainer> container, AnalysisUnreadFlagsClear clear) {
    if (container) {
        auto clearing = clear(*container);
        co_await std::move(clearing);
    }
}

}  // namespace

const Provider<AppPluginList> appPluginsProvider{"appPluginsProvider",
                                                 [](Ref&) { return std::make_shared<AppPluginList>(); }};

const ProviderFamily<StateController<bool>, QString> pluginSavingProvider{
    "pluginSavingProvider", [](Ref&, const QString&) { return std::make_shared<StateController<bool>>(false); },
    Lifetime::autoDispose};

const Provider<AnalysisUnreadFlagsClear> analysisUnreadFlagsClearProvider{
    "analysisUnreadFlagsClearProvider", [](Ref&) { return std::make_shared<AnalysisUnreadFlagsClear>(); }};

const Provider<PluginController> pluginControllerProvider{
    "pluginControllerProvider", [](Ref& ref) {
        // Watched, so a change of account builds a new controller; the storage, registry and
        // clearing function are only read.
        const QString userId = *ref.watch(currentUserIdProvider);
        const QPointer<ProviderContainer> container(&ref.container());
        PluginControllerHooks hooks;
        hooks.markSaving = [container](const QString& pluginId, bool saving) {
            if (container) {
                container->read(pluginSavingProvider(pluginId))->setState(saving);
            }
        };
        // The default provider holds an empty function. The hook then stays unset, and
        // `toggleSwitch` skips the clearing step.
        if (const auto clear = ref.read(analysisUnreadFlagsClearProvider); *clear) {
            hooks.clearAnalysisUnreadFlags = [container, clear = *clear] { return clearWhileOpen(container, clear); };
        }
        return std::make_shared<PluginController>(ref.read(storageServiceProvider), *ref.read(appPluginsProvider),
                                                  userId, std::move(hooks));
    }};

const Provider<AppPluginList> enabledPluginsProvider{"enabledPluginsProvider", [](Ref& ref) {
                                                         const auto registered = ref.watch(appPluginsProvider);
                                                         const auto switches = ref.watch(pluginControllerProvider);
                                                         auto enabled = std::make_shared<AppPluginList>();
                                                         for (const auto& plugin : *registered) {
                                                             // An id not yet loaded counts as off, so the list is
                                                             // empty until the switches arrive. With three
                                                             // plugins registered and the second off, the result
                                                             // is the first and third, in that order.
                                                             if (plugin && switches->isEnabled(plugin->id())) {
                                                                 enabled->push_back(plugin);
                                                             }
                                                         }
                                                         return enabled;
                                                     }};

}  // namespace verdane
