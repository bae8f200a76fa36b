#pragma once
// The one state holder of sign-in: turns the user's sign-in actions into
// calls of the sign-in API and the session store, publishes the outcome as an
// AuthState and mirrors the store's current credentials into it whenever the
// store changes. Tokens stay in the store; the controller only reads who is
// signed in.
#include "core/auth/auth_session_service.h"
#include "core/auth/single_flight.h"
#include "core/di/state_notifier.h"
#include "features/auth/domain/auth_requests.h"
#include "features/auth/domain/auth_response.h"
#include "features/auth/domain/auth_state.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class AppException;
class AuthApiService;
class AuthInterceptor;
class InvitationCodeCheck;

// What the push registration does around a sign-out; each step may be empty.
struct AuthPushHooks {
    std::function<QCoro::Task<>()> onBeforeLegacyLogout;
    std::function<QCoro::Task<>(QString userId, QString sessionId)> onSessionLoggedOut;
    std::function<QCoro::Task<>()> onAfterLogout;
};

class AuthController : public StateNotifier<AuthState> {
public:
    using ConfirmRepair = AuthSessionService::ConfirmRepair;

    // A controller that has started its start-up check.
    static std::shared_ptr<AuthController> create(std::shared_ptr<AuthApiService> api,
                                                  std::shared_ptr<AuthInterceptor> interceptor,
                                                  std::shared_ptr<AuthSessionService> sessions,
                                                  std::shared_ptr<InvitationCodeCheck> invitations,
                                                  AuthPushHooks hooks = {});

    QCoro::Task<> loginWithPassword(QString phoneNumber, QString password, ConfirmRepair confirmRepair = {});
    QCoro::Task<> loginWithCode(QString phoneNumber, QString code, ConfirmRepair confirmRepair = {});
    QCoro::Task<> registerAccount(QString phoneNumber, QString code, std::optional<QString> password = std::nullopt,
                                  std::optional<QString> invitationCode = std::nullopt);
    QCoro::Task<bool> sendVerificationCode(QString phoneNumber, VerificationCodeType type);
    // Whether the service accepts an inviter's code; none when it cannot say.
    QCoro::Task<std::optional<bool>> checkInvitationCode(QString code);
    QCoro::Task<> resetPassword(QString phoneNumber, QString code, QString newPassword);
    // Fails with the session store's problems; a logout of all devices asked
    // while a logout of this device runs fails with "AUTH_LOGOUT_IN_PROGRESS".
    QCoro::Task<> logout(bool allDevices = false);
    // Fails (after recording the failure) when the account was not cancelled.
    QCoro::Task<> cancelAccount();
    void clearError();
    void clearVerificationMessage();

    // Completes once the start-up check of the stored sign-in has run; never fails.
    QCoro::Task<> restored() const { return restored_.wait(); }
    const std::shared_ptr<AuthSessionService>& sessions() const { return sessions_; }

    void dispose() override;

    static QString codeRefusalText(VerificationCodeType type);

private:
    AuthController(std::shared_ptr<AuthApiService> api, std::shared_ptr<AuthInterceptor> interceptor,
                   std::shared_ptr<AuthSessionService> sessions, std::shared_ptr<InvitationCodeCheck> invitations,
                   AuthPushHooks hooks);

    using SendLogin = std::function<QCoro::Task<ApiResponse<AuthResponse>>(Json session)>;

    QCoro::Task<> checkLoginStatus();
    void sessionChanged();
    void setLoading();
    void report(Failure failure);
    // Signs in with the answer of `send`; an unexpected failure shows `unexpectedText`, or the
    // exception's own text when there is none.
    QCoro::Task<> login(SendLogin send, ConfirmRepair confirmRepair, std::optional<QString> blockedMessage,
                        std::optional<QString> unexpectedText);
    // Stores the sign-in of a successful answer; false when the store did not take it.
    static QCoro::Task<bool> acceptAuthAnswer(std::shared_ptr<AuthSessionService> sessions,
                                              ApiResponse<AuthResponse> answer, AuthLoginAttempt attempt);
    QCoro::Task<> runLogout(bool allDevices);
    static QCoro::Task<> completeLogout(std::shared_ptr<AuthSessionService> sessions, AuthPushHooks hooks);
    Failure failureFromException(const AppException& error, const std::optional<QString>& blockedMessage,
                                 const std::exception_ptr& thrown) const;

    std::shared_ptr<AuthApiService> api_;
    std::shared_ptr<AuthInterceptor> interceptor_;
    std::shared_ptr<AuthSessionService> sessions_;
    std::shared_ptr<InvitationCodeCheck> invitations_;
    AuthPushHooks hooks_;
    SingleFlight<void> logoutFlight_;
    bool logoutAllDevices_ = false;
    Completion restored_;
    QMetaObject::Connection revision_;
};

}  // namespace verdane
