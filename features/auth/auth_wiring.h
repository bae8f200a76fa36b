#pragma once
// What sign-in puts into the app's container: the clean-up of the recorded
// page reads, which belong to one account.
namespace verdane {

class ContainerWiring;

void authWiring(ContainerWiring& wiring);

}  // namespace verdane
