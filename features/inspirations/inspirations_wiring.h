#pragma once

namespace verdane {

class ContainerWiring;

// The inspirations section's refresh, the reload on the change feed's
// "INSPIRATIONS", the section's search button and the route views.
void inspirationsWiring(ContainerWiring& wiring);

}  // namespace verdane
