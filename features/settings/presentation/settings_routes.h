#pragma once
// The settings pages in the app's route table: "/settings",
// "/settings/personalization", "/plugins" and "/about". Given no container, a
// page reads the one the root view publishes when the router builds it.
#include "core/navigation/route.h"

namespace verdane {

class ProviderContainer;

PageBuilder settingsPageBuilder(ProviderContainer* container = nullptr);
PageBuilder personalizationOptionsPageBuilder(ProviderContainer* container = nullptr);
PageBuilder pluginsPageBuilder(ProviderContainer* container = nullptr);
PageBuilder aboutPageBuilder(ProviderContainer* container = nullptr);

}  // namespace verdane
