#pragma once
// The composition root: what every part of the program puts into the app's
// container, in one place, for the shipped app and the tests alike. Nothing
// reaches the container by a static object that the linker may leave out: a
// part that is not called here is not wired, and the wiring test lists what is.
//
//   ProviderContainer container(appOverrides({.preferences = prefs, .values = AppStartValues::read(*prefs, size)}));
#include "app/app_start_values.h"
#include "core/di/container_wiring.h"

#include <memory>
#include <vector>

namespace verdane {

class DiagnosticStore;
class PreferencesStore;

// What start-up has read before the container exists.
struct AppContainerStart {
    std::shared_ptr<PreferencesStore> preferences;
    AppStartValues values;
    // An initialised store; without one the container makes its own.
    std::shared_ptr<DiagnosticStore> diagnostics;
};

// Each part's wiring, lowest layer first.
ContainerWiring appWiring();

// The app container's overrides: the start values, then `wiring`.
std::vector<ProviderOverride> appOverrides(const AppContainerStart& start, const ContainerWiring& wiring = appWiring());

}  // namespace verdane
