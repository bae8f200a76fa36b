#pragma once
// What the goals feature puts into the app's container: the goal and custom
// seed controllers renewed at sign-in and sign-out, and the goals section's
// refresh and title.
namespace verdane {

class ContainerWiring;

void goalsWiring(ContainerWiring& wiring);

}  // namespace verdane
