/*
 * Returns a new widget without a parent, for the caller to own; without a container it is a bare
 * QWidget, since GoalsPage needs a container by reference.
 */
#include "features/goals/presentation/goals_routes.h"

#include "core/theme/app_scope.h"
#include "features/goals/presentation/pages/goals_page.h"

#include <QWidget>

namespace verdane {

QWidget* goalsRouteView(const RouteState&, ProviderContainer* container) {
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    return shown ? static_cast<QWidget*>(new GoalsPage(*shown)) : new QWidget;
}

}  // namespace verdane
