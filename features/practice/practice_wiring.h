#pragma once
// What the practice feature puts into the app's container: the home page's
// practice refresh and invalidation, the practice views that the commitment
// page and the offline queue page open through their hooks, the calendar page
// that the plugins page opens, the change feed's
// refresh of the practice domain, and the reload of the practice reads when
// a queued practice entry leaves the queue.
namespace verdane {

class ContainerWiring;

void practiceWiring(ContainerWiring& wiring);

}  // namespace verdane
