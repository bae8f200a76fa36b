#pragma once
// What the authorization step needs of the sign-in session store. The store
// lives with sign-in (core/auth), above the network layer; it registers its
// provider here, so that the API client built in this layer authorizes with
// it whenever the program contains it.
#include "core/di/provider.h"
#include "core/network/interceptors/auth_credentials.h"
#include "core/network/interceptors/auth_session_problem.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class AuthSessionPort {
public:
    virtual ~AuthSessionPort() = default;

    // Loads the store the first time; the signed-in credentials or none.
    virtual QCoro::Task<std::optional<AuthCredentials>> credentials() = 0;
    // The credentials in memory; none before the first load.
    virtual std::optional<AuthCredentials> current() const = 0;
    virtual QCoro::Task<> refreshIfNeeded() = 0;
    // True when refreshed (also by another caller); false when the sign-in is no longer `expectedContext`.
    virtual QCoro::Task<bool> refresh(std::optional<QString> expectedContext, bool explicitRetry) = 0;
    virtual QCoro::Task<> logoutLocally(bool allDevices, std::optional<QString> expectedContext) = 0;
    // The service refused the sign-in `expectedContext` for good: it ends on
    // this device as logoutLocally ends it, and a store that can keeps
    // `reason` to tell the user why.
    virtual QCoro::Task<> endRefusedSession(QString expectedContext, AuthSessionProblem reason);
};

using AuthSessionPortMaker = std::function<std::shared_ptr<AuthSessionPort>(Ref&)>;

// Made once per program, by a static object beside the store's own provider.
struct AuthSessionPortRegistration {
    explicit AuthSessionPortRegistration(AuthSessionPortMaker maker);
};

// The registered store, or null when the program has none (the API client
// then passes requests on without authorization).
extern const Provider<AuthSessionPort> authSessionPortProvider;

}  // namespace verdane
