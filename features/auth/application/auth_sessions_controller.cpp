/*
 * Loads the account's device sessions, optionally renewing the credentials first, and signs out,
 * publishing progress and failures in one AuthSessionsState. Credentials are read from the session
 * store, while sign-outs go through the auth controller. Coroutines that write state after a
 * suspension take a guard beforehand, because this object may be gone when they resume.
 */
#include "features/auth/application/auth_sessions_controller.h"

#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/di/provider.h"
#include "core/platform/settled.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/auth_device_sessions_service.h"

namespace verdane {

AuthSessionsController::AuthSessionsController(ProviderContainer& container)
    : StateNotifier(AuthSessionsState{}),
      container_(container),
      sessions_(container.read(authSessionServiceProvider)),
      auth_(container.read(authControllerProvider)) {}

// Identifies whose credentials are in use; none when signed out. Two empty keys compare equal, so
// staying signed out counts as an unchanged context.
std::optional<QString> AuthSessionsController::contextKey() const {
    const std::optional<AuthCredentials> current = sessions_->current();
    return current ? std::optional(current->contextKey()) : std::nullopt;
}

bool AuthSessionsController::hasDeviceSession() const {
    const std::optional<AuthCredentials> current = sessions_->current();
    return current && current->sessionId();
}

// Not the plain opposite of hasDeviceSession: when signed out, both return false. This one is true
// only for credentials that carry no session id.
bool AuthSessionsController::needsFreshSignIn() const {
    const std::optional<AuthCredentials> current = sessions_->current();
    return current && !current->sessionId();
}

std::optional<QString> AuthSessionsController::logoutAllFailure() const { return sessions_->logoutAllFailure(); }

QCoro::Task<> AuthSessionsController::load(bool renew) {
    const auto self = guardOf(this);
    update([](AuthSessionsState& s) {
        s.loading = true;
        s.failure = nullptr;
    });
    // The key and both services are taken before the first suspension, so the work below does not
    // touch this object while it waits.
    const std::optional<QString> context = contextKey();
    const std::shared_ptr<AuthSessionService> store = sessions_;
    const std::shared_ptr<AuthDeviceSessionsService> service = container_.read(authDeviceSessionsServiceProvider);
    QList<AuthDeviceSession> loaded;
    std::exception_ptr error;
    // Renewal and listing share one try, so a failed renewal skips the listing. The exception is
    // kept, not published at once, so that it passes the same check as a result.
    try {
        if (renew) {
            auto renewing = store->refresh(context, true);
            co_await std::move(renewing);
        }
        auto reading = service->getSessions();
        loaded = co_await std::move(reading);
    } catch (...) {
        error = std::current_exception();
    }
    // Drops the outcome, failure included, if the controller is gone or the credentials changed
    // meanwhile; otherwise one account's sessions could show under another.
    if (!self || self->contextKey() != context) {
        co_return;
    }
    self->update([&](AuthSessionsState& s) {
        s.loading = false;
        // A failure leaves the previously loaded sessions in place.
        if (error) {
            s.failure = error;
            return;
        }
        s.sessions = std::move(loaded);
        if (renew) {
            s.successMessageCode = authSessionRenewedCode;
        }
    });
}

QCoro::Task<> AuthSessionsController::signOutEverywhere() {
    const auto self = guardOf(this);
    update([](AuthSessionsState& s) { s.loading = true; });
    const std::shared_ptr<AuthController> auth = auth_;
    // settled turns a thrown failure into a value, so the guard can be checked before the failure
    // is stored.
    auto signingOut = settled(auth->logout(true));
    const Settled<void> signedOut = co_await std::move(signingOut);
    if (self && signedOut.error) {
        self->update([&](AuthSessionsState& s) {
            s.failure = signedOut.error;
            s.loading = false;
        });
    }
}

// Signs out this device only. Unlike signOutEverywhere, a failure goes to the caller and not into
// the state; nothing of this object is used after the wait, so no guard is needed.
QCoro::Task<> AuthSessionsController::signInAgain() {
    const std::shared_ptr<AuthController> auth = auth_;
    auto signingOut = auth->logout(false);
    co_await std::move(signingOut);
}

void AuthSessionsController::clearSuccessMessage() {
    update([](AuthSessionsState& s) { s.successMessageCode.clear(); });
}

}  // namespace verdane
