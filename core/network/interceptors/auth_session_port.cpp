#include "core/network/interceptors/auth_session_port.h"

namespace verdane {

QCoro::Task<> AuthSessionPort::endRefusedSession(QString expectedContext, AuthSessionProblem) {
    auto ending = logoutLocally(false, std::move(expectedContext));
    co_await std::move(ending);
}

const Provider<AuthSessionPort> authSessionPortProvider{
    "authSessionPortProvider", [](Ref&) -> std::shared_ptr<AuthSessionPort> { return nullptr; }};

}  // namespace verdane
