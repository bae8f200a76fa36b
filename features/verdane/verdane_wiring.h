#pragma once
// What the home feature puts into the app's container: the action controller
// renewed at sign-in and sign-out, the home section's refresh, and the
// plugins' hook that clears the analyses' unread marks when the single-action
// analysis is switched off.
namespace verdane {

class ContainerWiring;

void verdaneWiring(ContainerWiring& wiring);

}  // namespace verdane
