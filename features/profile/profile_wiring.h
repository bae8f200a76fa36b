#pragma once
// What the profile feature puts into the app's container.
namespace verdane {

class ContainerWiring;

void profileWiring(ContainerWiring& wiring);

}  // namespace verdane
