#include "features/goals/presentation/goals_routes.h"

#include "core/theme/app_scope.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/goal_filter_l10n.h"
#include "features/main_scaffold/application/main_section_title.h"
#include "features/goals/presentation/pages/goals_page.h"

#include <QApplication>
#include <QWidget>

namespace verdane {
namespace {

// The goals title names the filter the list shows; before the goal list
// exists there is none to name.
const MainSectionTitleRegistration goalsSectionTitle{
    MainDestination::goals,
    {.suffix = [](ProviderContainer& container, const AppLocalizations& texts) -> std::optional<QString> {
         if (!container.exists(goalControllerProvider)) {
             return std::nullopt;
         }
         return GoalFilterL10n::getPageTitleSuffix(container.read(goalControllerProvider)->state().currentFilter,
                                                   texts);
     },
     .follow =
         [](ProviderContainer& container, std::function<void()> changed) {
             return container.listen(goalControllerProvider, std::move(changed));
         }}};

}  // namespace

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
