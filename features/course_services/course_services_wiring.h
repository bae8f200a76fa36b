#pragma once
// What the course services put into the app's container: the reloads of
// their reads when the change feed reports courses or AI feedback.
namespace verdane {

class ContainerWiring;

void courseServicesWiring(ContainerWiring& wiring);

}  // namespace verdane
