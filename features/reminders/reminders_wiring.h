#pragma once
// What the reminders feature puts into the app's container: the reminder
// settings page that the practice calendar opens.
namespace verdane {

class ContainerWiring;

void remindersWiring(ContainerWiring& wiring);

}  // namespace verdane
