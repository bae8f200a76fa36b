#include "core/network/interceptors/auth_session_port.h"

namespace verdane {

const Provider<AuthSessionPort> authSessionPortProvider{
    "authSessionPortProvider", [](Ref&) -> std::shared_ptr<AuthSessionPort> { return nullptr; }};

}  // namespace verdane
