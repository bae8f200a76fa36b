#pragma once
// What a feature adds to its section's title in the app bar (the goals
// section names its current filter), given with a static registration beside
// the feature's route like the section refresh.
#include "core/di/provider.h"
#include "core/localization/app_localizations.h"
#include "features/main_scaffold/domain/main_destination.h"

#include <QString>

#include <functional>
#include <optional>

namespace verdane {

struct MainSectionTitle {
    // The text after the section's name, or none.
    std::function<std::optional<QString>(ProviderContainer& container, const AppLocalizations& texts)> suffix;
    // Calls `changed` whenever the suffix may have changed, until the subscription ends.
    std::function<ProviderSubscription(ProviderContainer& container, std::function<void()> changed)> follow;
};

struct MainSectionTitleRegistration {
    MainSectionTitleRegistration(MainDestination destination, MainSectionTitle title);
};

// The registered title of the section; null when none is registered.
const MainSectionTitle* mainSectionTitle(MainDestination destination);

}  // namespace verdane
