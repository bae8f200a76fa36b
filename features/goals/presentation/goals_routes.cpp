#include "features/goals/presentation/goals_routes.h"

#include "core/theme/app_scope.h"
#include "features/goals/presentation/pages/goals_page.h"

#include <QApplication>
#include <QWidget>

namespace verdane {

QWidget* goalsRouteView(const RouteState&, ProviderContainer* container) {
    // The router builds pages before it places them: without a given
    // container the page takes the one published on the root view.
    if (!container) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if ((container = appProviderContainerOf(top))) {
                break;
            }
        }
    }
    return container ? static_cast<QWidget*>(new GoalsPage(*container)) : new QWidget;
}

}  // namespace verdane
