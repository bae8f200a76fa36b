#pragma once
// What the push feature puts into the app's container: the sign-out hooks of
// the sign-in controller and the push settings page of the notification settings.
namespace verdane {

class ContainerWiring;

void pushWiring(ContainerWiring& wiring);

}  // namespace verdane
