#pragma once
// What the Tavix feature puts into the app's container: its reads and stores
// renewed at sign-in and sign-out.
namespace verdane {

class ContainerWiring;

void tavixWiring(ContainerWiring& wiring);

}  // namespace verdane
