// The auth controller through the real chain against the test service: login
// answers of every shape, the review test account, state that follows the
// session store, logouts, password reset and account cancellation.
#include "core/network/interceptors/auth_session_problem.h"
#include "features/auth/domain/test_account_policy.h"
#include "core/network/api/invitation_code_check.h"
#include "tests/features/auth/auth_feature_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs the auth controller from the container against the test service and checks what each
// operation leaves behind: the auth state, the stored session, the providers derived from it and
// the requests sent. Most operations record a failure in the state instead of throwing, so tests
// await the call and then read auth()->state(). Remote sign-outs are queued, so tests wait for the
// queue to empty before they count requests. A flow that uses a verification code asks for that
// code first.
class AuthControllerTest : public AuthFeatureTest {
protected:
    // A complete login answer that the controller accepts. The cases below each spoil one part of
    // it, so a refusal can be traced to that part; the installation id must be the current one for
    // the answer to count as complete.
    Json accountData(const QString& installation) const {
        return Json{{"userId", "u1"},
                    {"username", "Ann"},
                    {"phoneNumber", json::toStd(kPhone)},
                    {"role", "user"},
                    {"token", "access-1"},
                    {"expiresIn", 3600},
                    {"refreshToken", "refresh-1"},
                    {"authSession",
                     {{"installationId", json::toStd(installation)},
                      {"sessionId", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                      {"generation", 0},
                      {"active", true}}}};
    }
};

// Each case gets a service, installation and container of its own, so that no session or script
// carries over from the case before.
TEST_F(AuthControllerTest, LoginAnswersOfEveryShapeEndInTheRightState) {
    struct Case {
        const char* name;
        // Turns the valid data into the scripted answer; method and path are filled in by the
        // loop.
        std::function<Script(Json)> answer;
        bool signedIn;
        QString message;  // first line of the failure
        std::optional<QString> code;
    };
    const QString incomplete = QStringLiteral("服务器未返回完整的多设备登录信息，请稍后重试");
    // The expected code is not always the service's errorCode: the blank refusal carries code 400
    // and "AUTH_X", yet ends as "400". Its message of a single space counts as none and is
    // replaced by the app's own text.
    const QList<Case> cases = {
        {"complete", [](Json d) { return Script{.envelope = Envelope{.data = d}}; }, true, {}, {}},
        {"no username",
         [](Json d) {
             // The name is optional: the login succeeds without it.
             d.erase("username");
             return Script{.envelope = Envelope{.data = d}};
         },
         true,
         {},
         {}},
        {"upper-case session id",
         [](Json d) {
             // The same id in capitals is refused, so the comparison is on the exact lower-case
             // form and not on the value of the id.
             d["authSession"]["sessionId"] = "0F8FAD5B-D9CB-469F-A165-70867728950E";
             return Script{.envelope = Envelope{.data = d}};
         },
         false, incomplete, QStringLiteral("AUTH_SESSION_PROTOCOL_REQUIRED")},
        {"foreign installation",
         [](Json d) {
             // An answer meant for another installation must not sign this one in.
             d["authSession"]["installationId"] = "another";
             return Script{.envelope = Envelope{.data = d}};
         },
         false, incomplete, QStringLiteral("AUTH_SESSION_PROTOCOL_REQUIRED")},
        {"inactive",
         [](Json d) {
             d["authSession"]["active"] = false;
             return Script{.envelope = Envelope{.data = d}};
         },
         false, incomplete, QStringLiteral("AUTH_SESSION_PROTOCOL_REQUIRED")},
        {"expiresIn 0",
         [](Json d) {
             // A lifetime of zero is refused like a missing one, since the token would be expired
             // on arrival.
             d["expiresIn"] = 0;
             return Script{.envelope = Envelope{.data = d}};
         },
         false, incomplete, QStringLiteral("AUTH_SESSION_PROTOCOL_REQUIRED")},
        {"expiresIn fractional",
         [](Json d) {
             // Equal in value to 3600 but written as a fraction, so it is not accepted as an
             // integer. The message is the same as for the other incomplete answers, while the
             // code is "200" and not the protocol code.
             d["expiresIn"] = 3600.0;
             return Script{.envelope = Envelope{.data = d}};
         },
         false, incomplete, QStringLiteral("200")},
        {"refusal with blank message",
         [](Json) { return Script{.envelope = Envelope{.code = 400, .message = " ", .errorCode = "AUTH_X"}}; }, false,
         QStringLiteral("认证请求未完成"), QStringLiteral("400")},
        {"test account refused by the service",
         [](Json) {
             // Refused by HTTP status and envelope alike; the service's wording is replaced by the
             // app's sentence about the review account.
             return Script{.status = 403, .envelope = Envelope{.code = 403, .message = "测试账号不支持该操作"}};
         },
         false, QStringLiteral("审核测试账号不支持该操作。"), QStringLiteral("403")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        newInstallation();
        openContainer();
        // Built only after the new installation and container exist, because the answer has to
        // carry the id that belongs to them.
        Script script = c.answer(accountData(installationId()));
        script.method = "POST";
        script.path = "/api/auth/login";
        service().script(script);
        await(auth()->loginWithPassword(kPhone, kPassword));
        const AuthState& state = auth()->state();
        EXPECT_EQ(state.isLoggedIn, c.signedIn);
        // Loading must have ended on success and on failure, or a sign-in form would stay blocked.
        EXPECT_FALSE(state.isLoading);
        if (c.signedIn) {
            EXPECT_FALSE(state.failure);
            EXPECT_EQ(state.userInfo->phoneNumber, kPhone);
            continue;
        }
        ASSERT_TRUE(state.failure);
        const auto* server = state.failure->as<ServerFailure>();
        ASSERT_TRUE(server) << state.failure->toString().toStdString();
        // Only the first line is compared, so details on further lines of the message do not
        // matter.
        EXPECT_EQ(server->message.section(QLatin1Char('\n'), 0, 0), c.message);
        EXPECT_EQ(server->code, c.code);
        // A refused answer must not leave a session in the store, which a later start would take
        // for a sign-in.
        EXPECT_FALSE(sessions()->current());
    }
}

TEST_F(AuthControllerTest, SignInFollowsTheStoreAndLogoutQueuesTheRemoteSignOut) {
    signIn();
    EXPECT_EQ(auth()->state().userInfo->username, QStringLiteral("Ann"));
    EXPECT_EQ(*container().read(currentUserIdProvider), QStringLiteral("u1"));
    EXPECT_TRUE(*container().read(isLoggedInProvider));
    // A new container on the same installation: the sign-in has to come back from the store, not
    // from memory.
    openContainer();
    EXPECT_TRUE(auth()->state().isLoggedIn);
    await(auth()->logout());
    // Equality with a default state also rules out a left-over failure, message or user.
    EXPECT_EQ(auth()->state(), AuthState{});
    EXPECT_EQ(*container().read(currentUserIdProvider), QStringLiteral("guest"));
    EXPECT_FALSE(*container().read(isLoggedInProvider));
    // logout returns once the device is signed out, while the request to the service may still be
    // under way; counting before the queue is empty could find none.
    ASSERT_TRUE(spinUntil([&] { return !sessions()->hasPendingLogout(); }));
    EXPECT_EQ(service().requests("POST", "/api/auth/sessions/logout").size(), 1);
}

TEST_F(AuthControllerTest, PerAccountEntriesRebuildOnlyWhenTheAccountChanges) {
    int builds = 0;
    // Watching the user id makes the entry depend on it, and the counter shows how often that
    // dependency causes a rebuild.
    const Provider<QString> perAccount{"perAccount", [&builds](Ref& ref) {
                                           ++builds;
                                           return std::make_shared<QString>(*ref.watch(currentUserIdProvider));
                                       }};
    EXPECT_EQ(*container().read(perAccount), QStringLiteral("guest"));
    signIn();
    EXPECT_EQ(*container().read(perAccount), QStringLiteral("u1"));
    // Taken as a baseline, so the test does not depend on how many builds the sign-in itself
    // needed.
    const int afterSignIn = builds;
    // A failed code send and clearing its error change the sign-in state, not the account.
    await(auth()->sendVerificationCode(QStringLiteral("1"), VerificationCodeType::login));
    auth()->clearError();
    auth()->clearVerificationMessage();
    // Read again before counting, so that a rebuild put off until the next read would be included.
    EXPECT_EQ(*container().read(perAccount), QStringLiteral("u1"));
    EXPECT_EQ(builds, afterSignIn);
    await(auth()->logout());
    EXPECT_EQ(*container().read(perAccount), QStringLiteral("guest"));
    // From "u1" to "guest" is one change of account, hence exactly one more build.
    EXPECT_EQ(builds, afterSignIn + 1);
}

TEST_F(AuthControllerTest, SignOutOfAllDevicesDuringAPlainSignOutIsNotReportedAsDone) {
    signIn();
    // Started but not awaited, so the second sign-out arrives while this one is still running.
    auto plain = startTask(auth()->logout(false));
    try {
        // Joining the running sign-out would report all devices as signed out when only this one
        // was, so the call has to throw.
        await(auth()->logout(true));
        ADD_FAILURE() << "reported as done";
    } catch (const AuthSessionProblem& problem) {
        EXPECT_EQ(problem.code(), QStringLiteral("AUTH_LOGOUT_IN_PROGRESS"));
    }
    // The first sign-out must still complete without an error, undisturbed by the refused one.
    finish(plain);
    EXPECT_FALSE(plain.error());
    // With the queue empty, the missing logout-all request means that none was queued, not merely
    // that it had not been sent yet.
    ASSERT_TRUE(spinUntil([&] { return !sessions()->hasPendingLogout(); }));
    EXPECT_TRUE(service().requests("POST", "/api/auth/sessions/logout-all").isEmpty());
}

TEST_F(AuthControllerTest, ReviewTestAccountGetsNoCodesAndNoReset) {
    // The leading space checks that the number is trimmed before the comparison; a "+86" prefix,
    // by contrast, does not match.
    const QString review = QStringLiteral(" ") + TestAccountPolicy::reviewPhoneNumber;
    EXPECT_TRUE(TestAccountPolicy::isTestAccount(review));
    EXPECT_FALSE(TestAccountPolicy::isTestAccount(QStringLiteral("+86") + TestAccountPolicy::reviewPhoneNumber));
    await(auth()->loginWithCode(review, QStringLiteral("123456")));
    EXPECT_EQ(auth()->state().failure->as<ServerFailure>()->message,
              QStringLiteral("审核测试账号不支持验证码登录，请使用密码登录。"));
    EXPECT_EQ(auth()->state().failure->as<ServerFailure>()->code, QStringLiteral("403"));
    EXPECT_FALSE(await(auth()->sendVerificationCode(review, VerificationCodeType::registration)));
    EXPECT_EQ(auth()->state().failure->message(),
              QStringLiteral("审核测试账号不能注册或接收验证码，请使用密码登录。"));
    await(auth()->resetPassword(review, QStringLiteral("123456"), QStringLiteral("newpass")));
    EXPECT_EQ(auth()->state().failure->message(),
              QStringLiteral("审核测试账号不支持重置密码，请使用预设密码登录。"));
    // All three refusals are made on the device, before a request goes out.
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(AuthControllerTest, CodeLoginAndRegistrationUseTheCodeTheServiceSent) {
    EXPECT_TRUE(
        await(auth()->sendVerificationCode(QStringLiteral("13900000002"), VerificationCodeType::registration)));
    // The state holds a text key here, not the wording shown to the user.
    EXPECT_EQ(auth()->state().verificationMessage, QStringLiteral("auth_verification_code_sent"));
    await(auth()->registerAccount(QStringLiteral("13900000002"), QStringLiteral("123456")));
    ASSERT_TRUE(auth()->state().isLoggedIn) << auth()->state().failure->toString().toStdString();
    const Json body = service().requests("POST", "/api/auth/register")[0].json();
    // Registration was called with a number and a code only; the fields left out reach the service
    // as null.
    EXPECT_TRUE(body["password"].is_null());
    EXPECT_TRUE(body["username"].is_null());
    EXPECT_TRUE(body["email"].is_null());
    EXPECT_TRUE(body["invitationCode"].is_null());
    EXPECT_EQ(body["session"]["deviceName"], "Verdane windows");
    // Signed out first, so that the final check can only be met by the login with a code.
    await(auth()->logout());
    EXPECT_TRUE(await(auth()->sendVerificationCode(kPhone, VerificationCodeType::login)));
    await(auth()->loginWithCode(kPhone, QStringLiteral("123456")));
    EXPECT_TRUE(auth()->state().isLoggedIn);
}

TEST_F(AuthControllerTest, ResetOfTheOwnNumberSignsOutAndAnotherNumberKeepsTheSession) {
    signIn();
    await(auth()->sendVerificationCode(QStringLiteral("13900000009"), VerificationCodeType::resetPassword));
    await(
        auth()->resetPassword(QStringLiteral("13900000009"), QStringLiteral("123456"), QStringLiteral("other1")));
    EXPECT_TRUE(auth()->state().isLoggedIn);
    // The attempt for the other number ends in a failure, and the user's own session is left
    // alone.
    EXPECT_TRUE(auth()->state().failure);
    // A code is requested for the number and purpose it will be used with, before the reset that
    // needs it.
    await(auth()->sendVerificationCode(kPhone, VerificationCodeType::resetPassword));
    await(auth()->resetPassword(kPhone, QStringLiteral("123456"), QStringLiteral("newpass1")));
    EXPECT_FALSE(auth()->state().isLoggedIn);
    // The success message has to survive the sign-out that the reset causes, since it is all that
    // tells the user why the session ended.
    EXPECT_EQ(auth()->state().verificationMessage, QStringLiteral("auth_reset_password_success"));
}

TEST_F(AuthControllerTest, CancellationAnsweredWithoutMessageIsASuccessAndSignsOut) {
    signIn();
    // Given as a raw body so that the message member is truly absent, not just empty; code 200
    // alone decides that it is a success.
    service().script({.method = "POST",
                      .path = "/api/user/cancelAccount",
                      .times = 1,
                      .body = R"({"code":200})",
                      .contentType = "application/json"});
    await(auth()->cancelAccount());
    EXPECT_FALSE(auth()->state().isLoggedIn);
    EXPECT_FALSE(auth()->state().failure);

    // The first half ended the session, so the refusal needs a new one to show that it is kept.
    signIn();
    service().script({.method = "POST",
                      .path = "/api/user/cancelAccount",
                      .times = 1,
                      .envelope = Envelope{.code = 500, .message = "稍后再试"}});
    // Unlike a failed login, a refused cancellation both throws to its caller and stays in the
    // state as a failure.
    EXPECT_THROW(await(auth()->cancelAccount()), std::exception);
    EXPECT_TRUE(auth()->state().isLoggedIn);
    EXPECT_EQ(auth()->state().failure->message(), QStringLiteral("稍后再试"));
}

TEST_F(AuthControllerTest, InvitationCodesAreCheckedWithTheService) {
    const auto check = container().read(invitationCodeCheckProvider);
    // Spaces around the code and lower-case letters are accepted.
    EXPECT_TRUE(await(check->validateInvitationCode(QStringLiteral(" ab12c3 "))));
    EXPECT_FALSE(await(check->validateInvitationCode(QStringLiteral("ZZ99ZZ"))));
    EXPECT_FALSE(await(check->validateInvitationCode(QStringLiteral("AB-12"))));
    EXPECT_FALSE(await(check->validateInvitationCode(QStringLiteral("AB1\n2C"))));
    // Four checks but two requests: the hyphen and the line break inside a code are refused on the
    // device, while the well-formed "ZZ99ZZ" is left to the service to reject.
    EXPECT_EQ(service().requests("GET", "/api/invitation/validate").size(), 2);
}

}  // namespace
}  // namespace verdane::test
