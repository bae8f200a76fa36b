#pragma once
namespace verdane {
class ContainerWiring;
// The check-ins' container entries: the session repository renewed at sign-in and sign-out.
void checkinsWiring(ContainerWiring& wiring);
}  // namespace verdane
