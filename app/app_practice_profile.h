#pragma once
// Joins the practice pages to the profile: the poster's name, avatar and the
// user's own invitation code come from the profile feature.
namespace verdane {

class ContainerWiring;

void practiceProfileWiring(ContainerWiring& wiring);

}  // namespace verdane
