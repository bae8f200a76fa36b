#include "features/coffee/coffee_wiring.h"

#include "core/di/container_wiring.h"
#include "features/coffee/presentation/widgets/coffee_menu_button.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"

namespace verdane {

void coffeeWiring(ContainerWiring& wiring) {
    wiring.addOverride(mainHomeLeadingActionProvider.overrideWithValue(std::make_shared<MainHomeLeadingAction>(
        [](ProviderContainer& container, QWidget* bar) -> QWidget* { return new CoffeeMenuButton(container, bar); })));
}

}  // namespace verdane
