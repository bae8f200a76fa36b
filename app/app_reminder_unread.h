#pragma once
// Joins the reminder refreshes to the inbox: each one reads the unread count again.
namespace verdane {

class ContainerWiring;

void reminderUnreadWiring(ContainerWiring& wiring);

}  // namespace verdane
