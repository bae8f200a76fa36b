/*
 * Defines the providers that hold the scaffold's plug-in points, empty by default, and the way
 * app-bar buttons are added to one of them and built.
 */
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"

#include "core/di/container_wiring.h"

#include <algorithm>

namespace verdane {

const Provider<MainAppBarActions> mainAppBarActionsProvider{
    "mainAppBarActionsProvider", [](Ref&) { return std::make_shared<MainAppBarActions>(); }};

// Each registration sorts the whole list again, so the order of wiring matters only between equal
// values: adding 20, 10, 10 gives the two 10s in the order they came, then 20.
void addMainAppBarAction(ContainerWiring& wiring, QString name, MainAppBarAction action) {
    wiring.addRegistration<MainAppBarActions>(mainAppBarActionsProvider, std::move(name),
                                              [action = std::move(action)](MainAppBarActions& all) {
                                                  all.actions.push_back(action);
                                                  std::stable_sort(all.actions.begin(), all.actions.end(),
                                                                   [](const auto& a, const auto& b) {
                                                                       return a.order < b.order;
                                                                   });
                                              });
}

std::vector<QWidget*> mainAppBarActionViews(ProviderContainer& container, QWidget* bar) {
    std::vector<QWidget*> views;
    for (const MainAppBarAction& action : container.read(mainAppBarActionsProvider)->actions) {
        // A build that returns null leaves the button out; an unset build would throw here.
        if (QWidget* view = action.build(container, bar)) {
            views.push_back(view);
        }
    }
    return views;
}

// The default is an empty function, to be tested before it is called.
const Provider<MainHomeLeadingAction> mainHomeLeadingActionProvider{
    "mainHomeLeadingActionProvider", [](Ref&) { return std::make_shared<MainHomeLeadingAction>(); }};

const Provider<DrawerProfileHeader> drawerProfileHeaderProvider{
    "drawerProfileHeaderProvider", [](Ref&) { return std::make_shared<DrawerProfileHeader>(); }};

}  // namespace verdane
