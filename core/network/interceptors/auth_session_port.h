#pragma once
// What the authorization step needs of the sign-in session store. The store
// lives with sign-in (core/auth), above the network layer; sign-in's wiring
// overrides the provider below with it (authSessionWiring), so that the API
// client built in this layer authorizes with it.
#include "core/di/provider.h"
#include "core/network/interceptors/auth_credentials.h"
#include "core/network/interceptors/auth_session_problem.h"

#include <QCoroTask>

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

// The wired store, or null in a container without sign-in (the API client
// then passes requests on without authorization).
extern const Provider<AuthSessionPort> authSessionPortProvider;

}  // namespace verdane
