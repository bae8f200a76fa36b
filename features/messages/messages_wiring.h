#pragma once

namespace verdane {

class ContainerWiring;

// The inbox button of the section app bars, the support report's composer,
// the settings pages' business e-mail and analysis pages, and the unread
// count's refresh by the change feed.
void messagesWiring(ContainerWiring& wiring);

}  // namespace verdane
