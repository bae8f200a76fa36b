#pragma once
// What read-aloud puts into the app's container: the settings page behind the
// plugins page's entry, the stop before read-aloud is switched off, and the
// read-aloud button of the AI-generated notice.
namespace verdane {

class ContainerWiring;

void readAloudWiring(ContainerWiring& wiring);

}  // namespace verdane
