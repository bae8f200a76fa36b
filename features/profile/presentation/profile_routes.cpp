/*
 * Builds the views of the profile routes from the container passed in or, when that is null, from
 * the one the app has published. With neither at hand the result is a bare QWidget, so the caller
 * gets a view and not null.
 */
#include "features/profile/presentation/profile_routes.h"

#include "core/theme/app_scope.h"
#include "features/profile/presentation/pages/balance_detail_page.h"
#include "features/profile/presentation/pages/profile_page.h"

#include <QWidget>

namespace verdane {

QWidget* profileRouteView(const RouteState&, ProviderContainer* container) {
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    return shown ? static_cast<QWidget*>(new ProfileRoutePage(*shown)) : new QWidget;
}

QWidget* balanceDetailRouteView(const RouteState&, ProviderContainer* container) {
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    return shown ? static_cast<QWidget*>(new BalanceDetailPage(*shown)) : new QWidget;
}

}  // namespace verdane
