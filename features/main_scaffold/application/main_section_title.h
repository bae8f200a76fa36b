#pragma once
// What a feature adds to its section's title in the app bar (the goals
// section names its current filter), added in the feature's wiring function
// like the section refresh.
#include "core/di/provider.h"
#include "core/localization/app_localizations.h"
#include "features/main_scaffold/domain/main_destination.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace verdane {

class ContainerWiring;

struct MainSectionTitle {
    // The text after the section's name, or none.
    std::function<std::optional<QString>(ProviderContainer& container, const AppLocalizations& texts)> suffix;
    // Calls `changed` whenever the suffix may have changed, until the subscription ends.
    std::function<ProviderSubscription(ProviderContainer& container, std::function<void()> changed)> follow;
};

using MainSectionTitles = std::map<MainDestination, MainSectionTitle>;

// The titles wired into the container; none unless wired.
extern const Provider<MainSectionTitles> mainSectionTitlesProvider;

void addMainSectionTitle(ContainerWiring& wiring, MainDestination destination, MainSectionTitle title);

// The section's title in the container; none when none is wired.
std::optional<MainSectionTitle> mainSectionTitle(ProviderContainer& container, MainDestination destination);

}  // namespace verdane
