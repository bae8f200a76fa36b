/*
 * Links the network layer to a session store through one process-wide maker function. A
 * registration object stores the maker, and the provider calls it with its Ref when asked, giving
 * null if none was registered. The default way to end a refused session goes through
 * logoutLocally.
 */
#include "core/network/interceptors/auth_session_port.h"

namespace verdane {
namespace {

// A function-local static is built at first use, so a registration made by a static object in
// another source file works whatever the initialization order.
AuthSessionPortMaker& registeredMaker() {
    static AuthSessionPortMaker maker;
    return maker;
}

}  // namespace

// The default drops the reason and signs out this device alone; the context is still passed on.
QCoro::Task<> AuthSessionPort::endRefusedSession(QString expectedContext, AuthSessionProblem) {
    auto ending = logoutLocally(false, std::move(expectedContext));
    co_await std::move(ending);
}

AuthSessionPortRegistration::AuthSessionPortRegistration(AuthSessionPortMaker maker) {
    // A later registration replaces the earlier one.
    registeredMaker() = std::move(maker);
}

const Provider<AuthSessionPort> authSessionPortProvider{"authSessionPortProvider",
                                                        [](Ref& ref) -> std::shared_ptr<AuthSessionPort> {
                                                            const AuthSessionPortMaker& maker = registeredMaker();
                                                            return maker ? maker(ref) : nullptr;
                                                        }};

}  // namespace verdane
