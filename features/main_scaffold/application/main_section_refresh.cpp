/*
 * Keeps a map from section to refresh action in the container. Features fill it through
 * registrations that each write one entry, and the scaffold side looks an entry up by section.
 */
#include "features/main_scaffold/application/main_section_refresh.h"

#include "core/di/container_wiring.h"

namespace verdane {

const Provider<MainSectionRefreshes> mainSectionRefreshesProvider{
    "mainSectionRefreshesProvider", [](Ref&) { return std::make_shared<MainSectionRefreshes>(); }};

void addMainSectionRefresh(ContainerWiring& wiring, MainDestination destination, MainSectionRefresh refresh) {
    // The closure copies `refresh` into the map instead of moving it, so it can be run for more
    // than one map.
    wiring.addRegistration<MainSectionRefreshes>(
        mainSectionRefreshesProvider, mainSectionName(destination),
        [destination, refresh = std::move(refresh)](MainSectionRefreshes& all) { all[destination] = refresh; });
}

MainSectionRefresh mainSectionRefresh(ProviderContainer& container, MainDestination destination) {
    const std::shared_ptr<MainSectionRefreshes> all = container.read(mainSectionRefreshesProvider);
    const auto found = all->find(destination);
    // The empty function marks a missing entry; test it before the call, since calling it throws
    // std::bad_function_call.
    return found == all->end() ? MainSectionRefresh{} : found->second;
}

QString mainSectionName(MainDestination destination) {
    // Asks for the practice section too, as tavix would otherwise find no route and get an empty
    // name.
    for (const PageConfig& section : pageConfigs(true)) {
        if (section.destination == destination) {
            return section.route;
        }
    }
    return {};
}

}  // namespace verdane
