#pragma once
// Joins the inspirations to the AI agent views: a discussion that may go on
// continues in the agent chat, and the assistant's source picker shows the
// inspirations' own markdown excerpt.
namespace verdane {

class ContainerWiring;

void inspirationAgentsWiring(ContainerWiring& wiring);

}  // namespace verdane
