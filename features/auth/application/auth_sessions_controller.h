#pragma once
// What the signed-in devices page shows and does: the account's sessions as
// the service lists them, whether a load runs, the last failure, and the
// outcome of a renewal. A load that ends after another sign-in took over
// changes nothing. The page makes one for each opening.
#include "core/di/state_notifier.h"
#include "features/auth/domain/auth_device_session.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class AuthController;
class AuthSessionService;
class ProviderContainer;

// The outcome code of a renewal that succeeded.
inline const QString authSessionRenewedCode = QStringLiteral("auth_session_renewed");

struct AuthSessionsState {
    QList<AuthDeviceSession> sessions;
    bool loading = true;
    // The failure shown under the buttons; null for none.
    std::exception_ptr failure;
    // authSessionRenewedCode after a renewal; empty for none.
    QString successMessageCode;

    bool operator==(const AuthSessionsState&) const = default;
};

class AuthSessionsController : public StateNotifier<AuthSessionsState> {
public:
    explicit AuthSessionsController(ProviderContainer& container);

    // The stored sign-in has a device session (else it predates them, or nobody is signed in).
    bool hasDeviceSession() const;
    // Signed in from before device sessions: only a fresh sign-in helps.
    bool needsFreshSignIn() const;
    // Why the last sign-out of all devices did not reach the service, if it did not.
    std::optional<QString> logoutAllFailure() const;

    // Reads the sessions, after renewing this device's sign-in with `renew`; never fails.
    QCoro::Task<> load(bool renew = false);
    // Signs every device out; a failure goes into the state.
    QCoro::Task<> signOutEverywhere();
    // Signs this device out, so that the user signs in afresh.
    QCoro::Task<> signInAgain();
    void clearSuccessMessage();

private:
    std::optional<QString> contextKey() const;

    ProviderContainer& container_;
    std::shared_ptr<AuthSessionService> sessions_;
    std::shared_ptr<AuthController> auth_;
};

}  // namespace verdane
