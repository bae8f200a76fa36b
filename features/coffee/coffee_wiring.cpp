/*
 * Overrides two container providers with widget factories, one for the home bar's leading button
 * and one for the analysis result's share page. The factories run later, once per request, and use
 * the container handed to them then, so nothing of the wiring object is captured and no widget
 * exists after this call alone.
 */
#include "features/coffee/coffee_wiring.h"

#include "core/di/container_wiring.h"
#include "features/coffee/presentation/pages/coffee_share_page.h"
#include "features/coffee/presentation/widgets/coffee_menu_button.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"
#include "features/messages/presentation/pages/analysis_result_view.h"

namespace verdane {

void coffeeWiring(ContainerWiring& wiring) {
    wiring.addOverride(mainHomeLeadingActionProvider.overrideWithValue(std::make_shared<MainHomeLeadingAction>(
        [](ProviderContainer& container, QWidget* bar) -> QWidget* { return new CoffeeMenuButton(container, bar); })));
    // The analysis result's share button opens the same share page as the coffee review.
    wiring.addOverride(analysisSharePageProvider.overrideWithValue(std::make_shared<AnalysisSharePage>(
        [](ProviderContainer& container, QString title, QString output, QString time) -> QWidget* {
            return new CoffeeSharePage(container, std::move(title), std::move(output), std::move(time));
        })));
}

}  // namespace verdane
