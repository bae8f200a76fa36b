/*
 * Wraps the settings page classes as page builders for the route table; the public functions
 * differ only in the page they construct, while pageWith() settles which container it receives.
 */
#include "features/settings/presentation/settings_routes.h"

#include "core/theme/app_scope.h"
#include "features/settings/presentation/pages/about_page.h"
#include "features/settings/presentation/pages/personalization_options_page.h"
#include "features/settings/presentation/pages/plugins_page.h"
#include "features/settings/presentation/pages/settings_page.h"

#include <QWidget>

namespace verdane {
namespace {

template <typename Make>
PageBuilder pageWith(ProviderContainer* given, Make make) {
    // Captures the pointer and the maker by value, because the builder is kept and called after
    // this function has returned.
    return [given, make](const RouteState&) -> QWidget* {
        ProviderContainer* container = given ? given : publishedAppProviderContainer();
        // The pages take the container by reference and cannot be made without one. If neither
        // source has one, the router still gets a widget, an empty one.
        return container ? make(*container) : new QWidget;
    };
}

}  // namespace

PageBuilder settingsPageBuilder(ProviderContainer* container) {
    return pageWith(container, [](ProviderContainer& c) { return new SettingsPage(c); });
}

PageBuilder personalizationOptionsPageBuilder(ProviderContainer* container) {
    return pageWith(container, [](ProviderContainer& c) { return new PersonalizationOptionsPage(c); });
}

PageBuilder pluginsPageBuilder(ProviderContainer* container) {
    return pageWith(container, [](ProviderContainer& c) { return new PluginsPage(c, false); });
}

PageBuilder aboutPageBuilder(ProviderContainer* container) {
    return pageWith(container, [](ProviderContainer& c) { return new AboutPage(c); });
}

}  // namespace verdane
