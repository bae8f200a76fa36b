#pragma once
// What the change feed puts into the app's container: the record views it
// refreshes itself when the feed reports their domains, the home page
// (actions and commitments together) and the goals.
namespace verdane {

class ContainerWiring;

void foregroundSyncWiring(ContainerWiring& wiring);

}  // namespace verdane
