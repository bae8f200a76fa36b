/*
 * Keeps a map from section to title addition in the container, filled by wiring registrations that
 * are listed under the section's route, and looked up by section.
 */
#include "features/main_scaffold/application/main_section_title.h"

#include "core/di/container_wiring.h"
#include "features/main_scaffold/application/main_section_refresh.h"

namespace verdane {

const Provider<MainSectionTitles> mainSectionTitlesProvider{
    "mainSectionTitlesProvider", [](Ref&) { return std::make_shared<MainSectionTitles>(); }};

void addMainSectionTitle(ContainerWiring& wiring, MainDestination destination, MainSectionTitle title) {
    wiring.addRegistration<MainSectionTitles>(
        mainSectionTitlesProvider, mainSectionName(destination),
        [destination, title = std::move(title)](MainSectionTitles& all) { all[destination] = title; });
}

std::optional<MainSectionTitle> mainSectionTitle(ProviderContainer& container, MainDestination destination) {
    const std::shared_ptr<MainSectionTitles> all = container.read(mainSectionTitlesProvider);
    const auto found = all->find(destination);
    // Hands out a copy of the entry. nullopt means that nothing is wired, which differs from a
    // wired entry whose suffix function returns no text.
    return found == all->end() ? std::nullopt : std::optional(found->second);
}

}  // namespace verdane
