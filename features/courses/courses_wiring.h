#pragma once

namespace verdane {

class ContainerWiring;

// The course reads' clean-up at sign-in and sign-out, their change-feed
// refresh and the practice section's refresh.
void coursesWiring(ContainerWiring& wiring);

}  // namespace verdane
