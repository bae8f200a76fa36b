#pragma once
// Gives the AI integrations page the agent behind each agent plugin: its icon
// and, under the card's text, what the agent requires and costs.
namespace verdane {

class ContainerWiring;

void pluginAgentsWiring(ContainerWiring& wiring);

}  // namespace verdane
