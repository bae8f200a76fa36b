#pragma once
// What the coffee review puts into the app's container: its menu as the
// first button of the home section's app bar.
namespace verdane {

class ContainerWiring;

void coffeeWiring(ContainerWiring& wiring);

}  // namespace verdane
