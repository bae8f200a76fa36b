#pragma once
// Joins the message and partner views to the profile's avatars: the user's
// own picture beside their messages, and a partner's picture from the signed
// address of their avatar name.
namespace verdane {

class ContainerWiring;

void messageAvatarsWiring(ContainerWiring& wiring);

}  // namespace verdane
