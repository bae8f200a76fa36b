#pragma once
// What the home feature puts into the app's container: the action controller
// renewed at sign-in and sign-out, and the home section's refresh.
namespace verdane {

class ContainerWiring;

void verdaneWiring(ContainerWiring& wiring);

}  // namespace verdane
