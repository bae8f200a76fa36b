#include "features/goals/presentation/goals_routes.h"

#include "core/theme/app_scope.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/goal_filter_l10n.h"
#include "features/main_scaffold/application/main_section_title.h"
#include "features/goals/presentation/pages/goals_page.h"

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
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    return shown ? static_cast<QWidget*>(new GoalsPage(*shown)) : new QWidget;
}

}  // namespace verdane
