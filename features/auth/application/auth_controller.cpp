/*
 * Signs users in and out and keeps the AuthState in step with the session service. Password login,
 * code login and registration share one path, which begins a login attempt, sends it and hands the
 * answer to the session service; the logged-in flag and the user are then taken from that
 * service's current session, not from the answer. Runtime errors are sorted into failure kinds and
 * put in the state. Coroutines work on copies of the services and test a guard before touching the
 * controller again, because it can be disposed during a wait. Overlapping sign-outs share one run.
 */
#include "features/auth/application/auth_controller.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/interceptors/auth_session_problem.h"
#include "features/auth/domain/test_account_policy.h"
#include "features/auth/infrastructure/auth_api_service.h"
#include "core/network/api/invitation_code_check.h"

#include <stdexcept>

namespace verdane {
namespace {

const QString kNotCompleted = QStringLiteral("认证请求未完成");
const QString kCodeLoginRefused = QStringLiteral("审核测试账号不支持验证码登录，请使用密码登录。");
const QString kResetRefused = QStringLiteral("审核测试账号不支持重置密码，请使用预设密码登录。");

// Keeps the caught object alive as the failure's attached exception.
FailureCause causeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception&) {
        // The returned pointer aims at the caught exception but shares ownership of holder, so the
        // exception_ptr lives as long as the failure that carries it. Anything not derived from
        // std::exception ends as monostate.
        auto holder = std::make_shared<std::exception_ptr>(error);
        try {
            std::rethrow_exception(*holder);
        } catch (const std::exception& kept) {
            return std::shared_ptr<const std::exception>(holder, &kept);
        }
    } catch (...) {
    }
    return std::monostate{};
}

// Mistakes in the program itself are not turned into failures the user sees.
bool isProgrammingError(const std::exception_ptr& error) {
    // std::logic_error covers its standard subclasses too, such as std::out_of_range and
    // std::invalid_argument; an error that matches none of these types counts as a runtime
    // failure.
    try {
        std::rethrow_exception(error);
    } catch (const StateError&) {
        return true;
    } catch (const ArgumentError&) {
        return true;
    } catch (const std::logic_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString exceptionText(const std::exception_ptr& error) { return errorText(error); }

}  // namespace

QString AuthController::codeRefusalText(VerificationCodeType type) {
    switch (type) {
        case VerificationCodeType::registration:
            return QStringLiteral("审核测试账号不能注册或接收验证码，请使用密码登录。");
        case VerificationCodeType::login:
            return kCodeLoginRefused;
        case VerificationCodeType::resetPassword:
            return kResetRefused;
    }
    // Reached only by a value outside the enumerators listed above.
    return kCodeLoginRefused;
}

AuthController::AuthController(std::shared_ptr<AuthApiService> api, std::shared_ptr<AuthInterceptor> interceptor,
                               std::shared_ptr<AuthSessionService> sessions,
                               std::shared_ptr<InvitationCodeCheck> invitations, AuthPushHooks hooks)
    : StateNotifier<AuthState>(AuthState{}),
      api_(std::move(api)),
      interceptor_(std::move(interceptor)),
      sessions_(std::move(sessions)),
      invitations_(std::move(invitations)),
      hooks_(std::move(hooks)) {}

std::shared_ptr<AuthController> AuthController::create(std::shared_ptr<AuthApiService> api,
                                                       std::shared_ptr<AuthInterceptor> interceptor,
                                                       std::shared_ptr<AuthSessionService> sessions,
                                                       std::shared_ptr<InvitationCodeCheck> invitations,
                                                       AuthPushHooks hooks) {
    std::shared_ptr<AuthController> controller(new AuthController(
        std::move(api), std::move(interceptor), std::move(sessions), std::move(invitations), std::move(hooks)));
    // Connected before the login check starts, so a session change during it is not missed. The
    // lambda holds a raw pointer, since a shared one would keep the controller alive through its
    // own connection.
    controller->revision_ = QObject::connect(controller->sessions_.get(), &AuthSessionService::sessionRevisionChanged,
                                             controller.get(), [raw = controller.get()] { raw->sessionChanged(); });
    // Nobody waits for this task: it runs on after the handle is dropped, catches the errors of
    // the check itself and signals its end through restored_.
    auto checking = controller->checkLoginStatus();
    Q_UNUSED(checking);
    return controller;
}

void AuthController::dispose() {
    // Cut first, so no session signal reaches a controller that is already disposed.
    QObject::disconnect(revision_);
    StateNotifier<AuthState>::dispose();
}

// Drops the failure of an earlier request as well, so it is not shown while the new one runs.
void AuthController::setLoading() {
    update([](AuthState& s) {
        s.isLoading = true;
        s.failure.reset();
    });
}

void AuthController::report(Failure failure) {
    update([&](AuthState& s) {
        s.isLoading = false;
        s.failure = std::move(failure);
    });
}

void AuthController::clearError() {
    update([](AuthState& s) { s.failure.reset(); });
}

void AuthController::clearVerificationMessage() {
    update([](AuthState& s) { s.verificationMessage.clear(); });
}

// Sorts by type: server answers keep their code as text, network errors their message, and the
// rest becomes an unexpected failure with thrown attached. blockedMessage is the wording for a
// test account the service turned away.
Failure AuthController::failureFromException(const AppException& error, const std::optional<QString>& blockedMessage,
                                             const std::exception_ptr& thrown) const {
    if (const auto* server = dynamic_cast<const ServerException*>(&error)) {
        QString message = server->message();
        // The service's text comes with the diagnostic reference on a line of its own.
        if (server->code() == 403 &&
            message.section(QLatin1Char('\n'), 0, 0) == QStringLiteral("测试账号不支持该操作")) {
            // Only the first line has to match: a 403 with "测试账号不支持该操作\nref 7" gets here, and the
            // whole message, reference included, is replaced.
            message = blockedMessage.value_or(QStringLiteral("审核测试账号不支持该操作。"));
        }
        // Code 403 becomes "403"; without a code the failure has none either.
        return ServerFailure{message, server->code() ? std::optional(QString::number(*server->code())) : std::nullopt};
    }
    if (dynamic_cast<const NetworkException*>(&error)) {
        return NetworkFailure{error.message()};
    }
    return UnexpectedFailure{error.message(), causeOf(thrown)};
}

QCoro::Task<> AuthController::checkLoginStatus() {
    const auto self = guardOf(this);
    // Copied so the check can finish and complete restored_ even after the controller is gone.
    const std::shared_ptr<AuthInterceptor> interceptor = interceptor_;
    const std::shared_ptr<AuthSessionService> sessions = sessions_;
    Completion restored = restored_;
    bool failed = false;
    try {
        auto checking = interceptor->isLoggedIn();
        co_await std::move(checking);
        // Applied directly as well, so the state follows the session even when the check raised no
        // change signal.
        if (self) {
            self->sessionChanged();
        }
    } catch (...) {
        failed = true;
    }
    // A failed check signs the state out only when there is no current session; an existing one
    // survives, say, a lost connection.
    if (failed && self && !sessions->current()) {
        self->update([](AuthState& s) {
            s.isLoggedIn = false;
            s.userInfo.reset();
        });
    }
    // Runs on success and failure alike, as anyone waiting for the restore would otherwise be left
    // waiting.
    restored.complete();
}

void AuthController::sessionChanged() {
    if (!mounted()) {
        return;
    }
    // Reads the current session instead of taking it from the signal, so several changes in a row
    // end in the latest one. Loading and failure stay untouched, since they belong to the running
    // request.
    const std::optional<AuthCredentials> credentials = sessions_->current();
    update([&](AuthState& s) {
        if (!credentials) {
            s.isLoggedIn = false;
            s.userInfo.reset();
            return;
        }
        UserInfo user = UserInfo::fromPublicUser(credentials->publicUser());
        // The id comes from the credentials and overrides whatever the public user yielded.
        user.userId = credentials->userId();
        s.isLoggedIn = true;
        s.userInfo = std::move(user);
    });
}

QCoro::Task<> AuthController::loginWithPassword(QString phoneNumber, QString password, ConfirmRepair confirmRepair) {
    const std::shared_ptr<AuthApiService> api = api_;
    // The lambda holds the service, not the controller, so sending does not depend on the
    // controller being alive.
    auto running = login(
        [api, phoneNumber, password](Json session) {
            return api->login(LoginRequest{phoneNumber, password, std::nullopt, std::move(session)});
        },
        std::move(confirmRepair), std::nullopt, kNotCompleted);
    co_await std::move(running);
}

QCoro::Task<> AuthController::loginWithCode(QString phoneNumber, QString code, ConfirmRepair confirmRepair) {
    // Refused on the spot with the code 403 that a server refusal would carry; no login attempt is
    // begun and no request is sent.
    if (TestAccountPolicy::isTestAccount(phoneNumber)) {
        update([](AuthState& s) {
            s.isLoading = false;
            s.failure = ServerFailure{kCodeLoginRefused, QStringLiteral("403")};
        });
        co_return;
    }
    const std::shared_ptr<AuthApiService> api = api_;
    auto running = login(
        [api, phoneNumber, code](Json session) {
            return api->loginByCode(LoginByCodeRequest{phoneNumber, code, std::move(session)});
        },
        std::move(confirmRepair), kCodeLoginRefused, kNotCompleted);
    co_await std::move(running);
}

QCoro::Task<> AuthController::login(SendLogin send, ConfirmRepair confirmRepair, std::optional<QString> blockedMessage,
                                    std::optional<QString> unexpectedText) {
    const auto self = guardOf(this);
    const std::shared_ptr<AuthSessionService> sessions = sessions_;
    setLoading();
    std::exception_ptr error;
    try {
        // Order matters: the attempt supplies the session data for the request and is then handed
        // over with the answer, so it is moved away only after sending.
        auto beginning = sessions->beginLogin(AuthSessionService::deviceName, std::move(confirmRepair));
        AuthLoginAttempt attempt = co_await std::move(beginning);
        auto sending = send(attempt.session);
        ApiResponse<AuthResponse> answer = co_await std::move(sending);
        auto accepting = acceptAuthAnswer(sessions, std::move(answer), std::move(attempt));
        const bool accepted = co_await std::move(accepting);
        if (accepted && self) {
            self->update([](AuthState& s) { s.isLoading = false; });
        }
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // With the controller disposed there is no state to report to, so the error is dropped.
    if (!self) {
        co_return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AuthSessionProblem& problem) {
        // A cancelled login is no failure and only ends the loading. Other session problems keep
        // their own code instead of passing through failureFromException.
        if (problem.code() == QLatin1String("AUTH_LOGIN_CANCELLED")) {
            self->update([](AuthState& s) {
                s.isLoading = false;
                s.failure.reset();
            });
        } else {
            self->report(ServerFailure{problem.message(), problem.code()});
        }
    } catch (const AppException& exception) {
        self->report(self->failureFromException(exception, blockedMessage, error));
    } catch (...) {
        if (isProgrammingError(error)) {
            throw;
        }
        // Both logins pass a fixed text for this case; registration passes none and shows the
        // error's own.
        self->report(UnexpectedFailure{unexpectedText.value_or(exceptionText(error)), causeOf(error)});
    }
}

QCoro::Task<bool> AuthController::acceptAuthAnswer(std::shared_ptr<AuthSessionService> sessions,
                                                   ApiResponse<AuthResponse> answer, AuthLoginAttempt attempt) {
    // Code 200 without data is refused too, with a text of its own; another code brings the
    // service's message.
    if (answer.code != 200 || !answer.data) {
        throw ServerException(answer.code == 200 ? kIncompleteSessionAnswer : answer.message,
                              {.code = answer.code, .errorCode = std::nullopt, .data = std::nullopt});
    }
    auto accepting = sessions->acceptLogin(answer.data->toJson(), std::move(attempt));
    co_return co_await std::move(accepting);
}

// Goes through login, so a successful registration also signs the user in. It passes no repair
// callback, no test-account wording and no fixed text for unexpected errors.
QCoro::Task<> AuthController::registerAccount(QString phoneNumber, QString code, std::optional<QString> password,
                                              std::optional<QString> invitationCode) {
    const std::shared_ptr<AuthApiService> api = api_;
    auto running = login(
        [api, phoneNumber, code, password, invitationCode](Json session) {
            return api->registerAccount(RegisterRequest{phoneNumber, code, password, std::nullopt, std::nullopt,
                                                        invitationCode, std::move(session)});
        },
        {}, std::nullopt, std::nullopt);
    co_await std::move(running);
}

// Has three results: true or false from the service, and nothing when the check itself failed. It
// leaves the state alone, so it needs no guard.
QCoro::Task<std::optional<bool>> AuthController::checkInvitationCode(QString code) {
    const std::shared_ptr<InvitationCodeCheck> invitations = invitations_;
    try {
        auto checking = invitations->validateInvitationCode(std::move(code));
        const bool accepted = co_await std::move(checking);
        co_return accepted;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> AuthController::sendVerificationCode(QString phoneNumber, VerificationCodeType type) {
    const auto self = guardOf(this);
    const std::shared_ptr<AuthApiService> api = api_;
    setLoading();
    const QString refusal = codeRefusalText(type);
    std::exception_ptr error;
    try {
        // Thrown inside the try, so the local refusal takes the same way into the state as one
        // from the server.
        if (TestAccountPolicy::isTestAccount(phoneNumber)) {
            throw ServerException(refusal, {.code = 403, .errorCode = std::nullopt, .data = std::nullopt});
        }
        auto sending = api->sendVerificationCode(SendVerificationCodeRequest{phoneNumber, type});
        const ApiResponse<Json> answer = co_await std::move(sending);
        // A refusal in the answer's code is turned into an exception, so it meets the transport
        // errors in one place below.
        if (answer.code != 200) {
            throw ServerException(answer.message,
                                  {.code = answer.code, .errorCode = std::nullopt, .data = std::nullopt});
        }
        if (self) {
            self->update([](AuthState& s) {
                s.isLoading = false;
                s.verificationMessage = QStringLiteral("auth_verification_code_sent");
            });
        }
        // True even when the controller is gone by now, because the service has accepted the
        // request.
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppException& exception) {
        self->report(self->failureFromException(exception, refusal, error));
    } catch (...) {
        if (isProgrammingError(error)) {
            throw;
        }
        self->report(UnexpectedFailure{exceptionText(error), causeOf(error)});
    }
    co_return false;
}

QCoro::Task<> AuthController::resetPassword(QString phoneNumber, QString code, QString newPassword) {
    const auto self = guardOf(this);
    const std::shared_ptr<AuthApiService> api = api_;
    setLoading();
    std::exception_ptr error;
    try {
        if (TestAccountPolicy::isTestAccount(phoneNumber)) {
            throw ServerException(kResetRefused, {.code = 403, .errorCode = std::nullopt, .data = std::nullopt});
        }
        auto sending = api->resetPassword(ResetPasswordRequest{phoneNumber, code, newPassword});
        const ApiResponse<Json> answer = co_await std::move(sending);
        if (answer.code != 200) {
            throw ServerException(answer.message,
                                  {.code = answer.code, .errorCode = std::nullopt, .data = std::nullopt});
        }
        if (!self) {
            co_return;
        }
        const std::optional<UserInfo>& user = self->state().userInfo;
        // Signs out only when the reset number is the signed-in one; resetting another account
        // leaves this session alone.
        if (user && user->phoneNumber == phoneNumber) {
            auto signingOut = self->logout(false);
            co_await std::move(signingOut);
        }
        // Written after the sign-out, which puts a fresh AuthState in place and would wipe the
        // message. The guard is tested again because of that wait.
        if (self) {
            self->update([](AuthState& s) {
                s.isLoading = false;
                s.verificationMessage = QStringLiteral("auth_reset_password_success");
            });
        }
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppException& exception) {
        self->report(self->failureFromException(exception, kResetRefused, error));
    } catch (...) {
        if (isProgrammingError(error)) {
            throw;
        }
        self->report(UnexpectedFailure{exceptionText(error), causeOf(error)});
    }
}

QCoro::Task<> AuthController::logout(bool allDevices) {
    // A second sign-out joins the running one instead of starting another. A request for this
    // device may join a run for all devices; the reverse is refused.
    if (logoutFlight_.runningAny()) {
        if (allDevices && !logoutAllDevices_) {
            // Joining a logout of this device would report the other devices as signed out.
            throw AuthSessionProblem(QStringLiteral("AUTH_LOGOUT_IN_PROGRESS"),
                                     QStringLiteral("正在退出本机登录，其他设备未退出，请重新登录后再退出所有设备"));
        }
        auto joining = logoutFlight_.joinRunning();
        co_await std::move(joining);
        co_return;
    }
    // Set before the run starts, since callers arriving meanwhile compare against it.
    logoutAllDevices_ = allDevices;
    auto running = logoutFlight_.run([this, allDevices] { return runLogout(allDevices); });
    co_await std::move(running);
}

QCoro::Task<> AuthController::runLogout(bool allDevices) {
    // The sign-out finishes on copies even when the controller is disposed meanwhile.
    const auto self = guardOf(this);
    const std::shared_ptr<AuthSessionService> sessions = sessions_;
    const std::shared_ptr<AuthInterceptor> interceptor = interceptor_;
    const AuthPushHooks hooks = hooks_;
    auto reading = sessions->credentials();
    const std::optional<AuthCredentials> credentials = co_await std::move(reading);
    // With a session id the session is ended first and the hook then gets the ids, which were read
    // beforehand. Without one, the hook runs first and the interceptor does the sign-out.
    if (credentials && credentials->sessionId()) {
        auto ending = sessions->logoutLocally(allDevices, std::nullopt);
        co_await std::move(ending);
        if (self) {
            self->setState(AuthState{});
        }
        if (hooks.onSessionLoggedOut) {
            auto hook = hooks.onSessionLoggedOut(credentials->userId(), *credentials->sessionId());
            co_await std::move(hook);
        }
    } else {
        // Refused before the hook and the sign-out, so the user stays signed in.
        if (allDevices) {
            throw AuthSessionProblem(QStringLiteral("AUTH_LEGACY_RELOGIN_REQUIRED"),
                                     QStringLiteral("请先重新登录，再退出所有设备"));
        }
        if (hooks.onBeforeLegacyLogout) {
            auto hook = hooks.onBeforeLegacyLogout();
            co_await std::move(hook);
        }
        auto ending = interceptor->logout();
        co_await std::move(ending);
        if (self) {
            self->setState(AuthState{});
        }
    }
    // Not awaited, so the caller need not wait for the replay; completeLogout catches the errors
    // of its steps, so none is left for the dropped task.
    auto completing = completeLogout(sessions, hooks);
    Q_UNUSED(completing);
}

QCoro::Task<> AuthController::completeLogout(std::shared_ptr<AuthSessionService> sessions, AuthPushHooks hooks) {
    try {
        auto replaying = sessions->recoverLogouts();
        co_await std::move(replaying);
    } catch (...) {
        // A failed replay also skips the hook below. Its error goes no further, since this device
        // is already signed out.
        co_return;
    }
    if (hooks.onAfterLogout) {
        try {
            auto hook = hooks.onAfterLogout();
            co_await std::move(hook);
        } catch (...) {
        }
    }
}

QCoro::Task<> AuthController::cancelAccount() {
    const auto self = guardOf(this);
    const std::shared_ptr<AuthSessionService> sessions = sessions_;
    const std::shared_ptr<AuthApiService> api = api_;
    const AuthPushHooks hooks = hooks_;
    setLoading();
    std::exception_ptr error;
    try {
        auto reading = sessions->credentials();
        const std::optional<AuthCredentials> credentials = co_await std::move(reading);
        // For a login without a session id the hook runs before the request, while the account
        // still exists.
        if ((!credentials || !credentials->sessionId()) && hooks.onBeforeLegacyLogout) {
            auto hook = hooks.onBeforeLegacyLogout();
            co_await std::move(hook);
        }
        auto sending = api->cancelAccount();
        const ApiResponse<Json> answer = co_await std::move(sending);
        if (answer.code != 200) {
            throw ServerException(answer.message,
                                  {.code = answer.code, .errorCode = std::nullopt, .data = std::nullopt});
        }
        if (!self) {
            co_return;
        }
        // Only a confirmed cancellation signs this device out; after a refusal the session is left
        // as it was.
        auto signingOut = self->logout(false);
        co_await std::move(signingOut);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        try {
            std::rethrow_exception(error);
        } catch (const AppException& exception) {
            self->report(self->failureFromException(exception, std::nullopt, error));
        } catch (...) {
            self->report(UnexpectedFailure{QStringLiteral("注销账号失败: ") + exceptionText(error), causeOf(error)});
        }
    }
    // Unlike in the logins, the caller gets the error too, on top of the reported failure and even
    // when the controller is gone.
    std::rethrow_exception(error);
}

}  // namespace verdane
