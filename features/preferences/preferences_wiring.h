#pragma once
// What the preferences put into the app's container: the stored feature menu
// feeds the main scaffold's menu, and the preference controller is renewed at
// sign-out.
namespace verdane {

class ContainerWiring;

void preferencesWiring(ContainerWiring& wiring);

}  // namespace verdane
