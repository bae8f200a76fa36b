#pragma once
// Joins the course pages to the features that sit beside them: the course
// agents, the course services (team summaries, practice summaries, AI
// consents, AI reports) and the check-ins shown on the term pages.
namespace verdane {

class ContainerWiring;

void coursePagesWiring(ContainerWiring& wiring);

}  // namespace verdane
