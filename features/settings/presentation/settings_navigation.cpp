/*
 * Sends a settings tap on its way, either to the router found from the calling widget or to
 * AppPageRoute; the overload with a builder first settles which page to make and then calls the
 * plain one.
 */
#include "features/settings/presentation/settings_navigation.h"

#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/feedback/app_placeholder_page.h"

namespace verdane {

void pushSettingsRoute(QWidget* from, const QString& location) {
    if (RouterView* view = RouterView::of(from)) {
        view->router().push(location);
    }
}

void pushSettingsPage(QWidget* from, ProviderContainer& container, const SettingsPageBuilder& builder) {
    pushSettingsPage(from, builder ? builder(container) : new AppPlaceholderPage(true));
}

void pushSettingsPage(QWidget* from, QWidget* page) { AppPageRoute::push(from, page); }

}  // namespace verdane
