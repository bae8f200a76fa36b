#include "features/auth/application/auth_providers.h"

namespace verdane {

// Nobody is signed in until the sign-in pages land.
const Provider<bool> isLoggedInProvider{"isLoggedInProvider", [](Ref&) { return std::make_shared<bool>(false); }};

}  // namespace verdane
