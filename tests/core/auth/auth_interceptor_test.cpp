// The authorization step inside the real API client chain against the local
// test service: bearer and public paths, the expected user, refresh before
// sending, one refresh and one replay for 401 answers, the session-invalid
// logout, and the synthetic failures of session problems.
#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/user_api.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/storage/atomic_protected_document.h"
#include "tests/core/auth/session_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs requests through a real ApiClient, so the tests judge the interceptor by what reached the
// test service and by what is left of the session.
class AuthInterceptorTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        makeClient();
    }
    // The client is tied to sessions_ as it is now, so a test that calls open() has to build the
    // client again afterwards.
    void makeClient() {
        // Retry pauses end at once, so retried requests do not slow the tests down.
        ApiClient::Settings settings{.config = config(),
                                     .retryDelay = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }};
        settings.sessions = sessions_;
        api_ = std::make_shared<ApiClient>(storage_, nullptr, diagnostics_, std::move(settings));
    }
    // Needs a signed-in session. It reads the token anew on each call, so a test that wants to
    // compare with the token before a refresh has to save the value first.
    QByteArray bearer() const { return "Bearer " + sessions_->current()->token().toUtf8(); }
    // Counts every refresh that reached the service, including one a test posts through a client
    // of its own.
    int refreshPosts() const { return int(service().requests("POST", "/api/auth/sessions/refresh").size()); }

    std::shared_ptr<ApiClient> api_;
};

TEST_F(AuthInterceptorTest, AuthenticatedRequestsCarryTheTokenAndPublicOnesNever) {
    signIn();
    await(api_->get(QStringLiteral("/auth/sessions")));
    EXPECT_EQ(service().requests("GET", "/api/auth/sessions")[0].header("authorization"), bearer());

    // A 401 from the login itself speaks of the credentials sent, not of the current session, so
    // it must neither cause a refresh nor sign the user out.
    service().script(
        {.method = "POST",
         .path = "/api/auth/login",
         .status = 401,
         .envelope = Envelope{.code = 401, .message = "密码错误", .errorCode = "AUTH_INVALID_CREDENTIALS"}});
    EXPECT_THROW(await(api_->post(QStringLiteral("/auth/login"), Json::object())), ServerException);
    EXPECT_FALSE(service().requests("POST", "/api/auth/login")[0].hasHeader("authorization"));
    EXPECT_EQ(refreshPosts(), 0);
    EXPECT_TRUE(sessions_->current());
}

TEST_F(AuthInterceptorTest, RequestForAnotherUserIsNotSent) {
    signIn();
    EXPECT_THROW(await(UserApi(api_->httpClient(), QStringLiteral("u2")).get(QStringLiteral("/auth/sessions"))),
                 std::exception);
    EXPECT_TRUE(service().requests("GET", "/api/auth/sessions").isEmpty());
    // The same request for the signed-in user goes through, which shows that the user and not the
    // path stopped the first one. The count of 1 confirms that the first never arrived.
    await(UserApi(api_->httpClient(), QStringLiteral("u1")).get(QStringLiteral("/auth/sessions")));
    EXPECT_EQ(service().requests("GET", "/api/auth/sessions").size(), 1);
}

// There is no signIn here: without a session there is nothing to refresh, so the 401 reaches the
// caller as it is.
TEST_F(AuthInterceptorTest, SignedOutRequestGoesWithoutTokenAndItsRefusalIsPassedOn) {
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .status = 401,
                      .envelope = Envelope{.code = 401, .message = "请先登录", .errorCode = "AUTH_TOKEN_INVALID"}});
    EXPECT_THROW(await(api_->get(QStringLiteral("/auth/sessions"))), ServerException);
    EXPECT_FALSE(service().requests("GET", "/api/auth/sessions")[0].hasHeader("authorization"));
    EXPECT_EQ(refreshPosts(), 0);
}

TEST_F(AuthInterceptorTest, TokenAboutToExpireIsRenewedBeforeTheRequest) {
    signIn();
    // Saved now, because bearer() will return the new token after the refresh.
    const QByteArray old = bearer();
    // The token has not expired yet, but is close enough to its end that the interceptor renews it
    // ahead of the request.
    now_ = sessions_->current()->localAccessExpiresAt() - 30'000;
    await(api_->get(QStringLiteral("/auth/sessions")));
    EXPECT_EQ(refreshPosts(), 1);
    // The first request to arrive already has the new token, so the renewal did not wait for a
    // refusal.
    EXPECT_NE(service().requests("GET", "/api/auth/sessions")[0].header("authorization"), old);
    EXPECT_EQ(service().requests("GET", "/api/auth/sessions")[0].header("authorization"), bearer());
}

TEST_F(AuthInterceptorTest, TwoRefusalsOfOneTokenCauseOneRefreshAndOneReplayEach) {
    signIn();
    // Two refusals, one for each first attempt; the replays then get the service's own answer.
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .times = 2,
                      .status = 401,
                      .envelope = Envelope{.code = 401, .message = "过期", .errorCode = "AUTH_TOKEN_INVALID"}});
    bool firstDone = false, secondDone = false;
    std::optional<HttpResponse> first, second;
    std::exception_ptr firstError, secondError;
    // Both requests are started before either is waited for, so both are refused with the same old
    // token and have to share one refresh.
    auto a = detail::capture<HttpResponse>(api_->get(QStringLiteral("/auth/sessions")), first, firstError, firstDone);
    auto b =
        detail::capture<HttpResponse>(api_->get(QStringLiteral("/auth/sessions")), second, secondError, secondDone);
    detail::spinUntil(firstDone);
    detail::spinUntil(secondDone);
    ASSERT_FALSE(firstError);
    ASSERT_FALSE(secondError);
    EXPECT_EQ(refreshPosts(), 1);
    const auto gets = service().requests("GET", "/api/auth/sessions");
    // Two first attempts at 0 and 1, then one replay each at 2 and 3, which carry the renewed
    // token.
    ASSERT_EQ(gets.size(), 4);
    EXPECT_EQ(gets[2].header("authorization"), bearer());
    EXPECT_EQ(gets[3].header("authorization"), bearer());
    EXPECT_EQ(first->json()["data"].size(), 1u);
}

TEST_F(AuthInterceptorTest, SuccessStatusWithEnvelopeCode401CountsAsUnauthorized) {
    signIn();
    // No HTTP status is scripted, so the refusal shows only in the envelope's code.
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .times = 1,
                      .envelope = Envelope{.code = 401, .message = "过期", .errorCode = "AUTH_TOKEN_INVALID"}});
    const HttpResponse answer = await(api_->get(QStringLiteral("/auth/sessions")));
    // The caller sees only the answer to the replay, not the scripted refusal.
    EXPECT_EQ(answer.json()["code"], 200);
    EXPECT_EQ(refreshPosts(), 1);
    // The answer comes with the options of the replayed request, which is marked as already
    // retried.
    EXPECT_TRUE(requestExtra::holdsBool(answer.requestOptions.extra, requestExtra::authRetried, true));
}

TEST_F(AuthInterceptorTest, SessionInvalidEndsTheLocalSessionWithoutRefresh) {
    signIn();
    // The error code makes the difference: AUTH_TOKEN_INVALID leads to a refresh, while
    // AUTH_SESSION_INVALID ends the session at once.
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .status = 401,
                      .envelope = Envelope{.code = 401, .message = "会话无效", .errorCode = "AUTH_SESSION_INVALID"}});
    EXPECT_THROW(await(api_->get(QStringLiteral("/auth/sessions"))), ServerException);
    EXPECT_EQ(refreshPosts(), 0);
    EXPECT_FALSE(sessions_->current());
    // The local session is gone, yet a logout stays recorded as pending.
    EXPECT_TRUE(sessions_->hasPendingLogout());
    // Kept to tell the user why.
    ASSERT_TRUE(sessions_->sessionEndReason());
    EXPECT_EQ(sessions_->sessionEndReason()->code(), QStringLiteral("AUTH_SESSION_INVALID"));
    EXPECT_EQ(sessions_->sessionEndReason()->message(), QStringLiteral("会话无效"));
    // A new sign-in forgets it, and so does a sign-out the user asks for.
    signIn();
    EXPECT_FALSE(sessions_->sessionEndReason());
}

TEST_F(AuthInterceptorTest, ReplayRefusedAgainEndsTheSession) {
    signIn();
    // Without a limit on its uses, the script refuses the replay as well.
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .status = 401,
                      .envelope = Envelope{.code = 401, .message = "过期", .errorCode = "AUTH_TOKEN_INVALID"}});
    EXPECT_THROW(await(api_->get(QStringLiteral("/auth/sessions"))), ServerException);
    // One refresh and two requests in all: a second refusal must not start another round, or a
    // service that keeps refusing would cause an endless loop.
    EXPECT_EQ(refreshPosts(), 1);
    EXPECT_EQ(service().requests("GET", "/api/auth/sessions").size(), 2);
    EXPECT_FALSE(sessions_->current());
    ASSERT_TRUE(sessions_->sessionEndReason());
    EXPECT_EQ(sessions_->sessionEndReason()->code(), QStringLiteral("AUTH_TOKEN_INVALID"));
}

// The service's own answers, no scripts: the sign-in is refused the way the
// service refuses it after something happened elsewhere.
TEST_F(AuthInterceptorTest, ASessionEndedElsewhereSignsOutAtOnceAndSaysWhy) {
    signIn();
    // Signed out of this device from another place: the service ends the session.
    SessionEndpointClient elsewhere(config(), diagnostics_);
    // Posted past sessions_ with the body of the current session, so the service ends the sign-in
    // while the local side still believes in it.
    await(elsewhere.post(QStringLiteral("/auth/sessions/logout"),
                         sessions_->current()->operationBody(QStringLiteral("7d4c9c1e-1f0b-4a35-9d0e-2b8f7a1c3e55"))));
    EXPECT_THROW(await(api_->get(QStringLiteral("/auth/sessions"))), ServerException);
    // The code tells that the session itself is over, so no refresh is tried.
    EXPECT_EQ(refreshPosts(), 0);
    EXPECT_FALSE(sessions_->current());
    ASSERT_TRUE(sessions_->sessionEndReason());
    EXPECT_EQ(sessions_->sessionEndReason()->code(), QStringLiteral("AUTH_SESSION_INVALID"));
}

TEST_F(AuthInterceptorTest, ATokenRenewedElsewhereIsRefreshedFirstAndTheReusedRefreshEndsTheSession) {
    signIn();
    // The same sign-in renewed from another copy of its data: this one's token is of an earlier generation.
    SessionEndpointClient elsewhere(config(), diagnostics_);
    // Uses up the refresh data that the local session still holds, without the local session
    // learning of it.
    await(elsewhere.post(QStringLiteral("/auth/sessions/refresh"),
                         sessions_->current()->operationBody(QStringLiteral("0a6f3d2b-8c1e-4f7a-b5d9-3e2c1a0f9b87"))));
    EXPECT_THROW(await(api_->get(QStringLiteral("/auth/sessions"))), ServerException);
    // The refusal was not the end of the session, so the client tried its refresh token first.
    const auto answers = service().requests("GET", "/api/auth/sessions");
    // Only the refused first attempt: the refresh failed, so there was no replay.
    ASSERT_EQ(answers.size(), 1);
    // One refresh was posted by the test itself above, the other by the client after its 401.
    EXPECT_EQ(refreshPosts(), 2);
    EXPECT_FALSE(sessions_->current());
    ASSERT_TRUE(sessions_->sessionEndReason());
    // The reason comes from the refused refresh, the later of the two refusals, and not from the
    // refused request.
    EXPECT_EQ(sessions_->sessionEndReason()->code(), QStringLiteral("AUTH_REFRESH_REUSED"));
}

TEST_F(AuthInterceptorTest, SessionProblemsBecomeSyntheticRefusalsAndNothingIsSent) {
    signIn();
    // Makes a refresh due before the request, so the scripted refusal hits the refresh and not the
    // request itself.
    now_ = sessions_->current()->localAccessExpiresAt() - 30'000;
    service().script({.method = "POST",
                      .path = "/api/auth/sessions/refresh",
                      .times = 1,
                      .status = 400,
                      .envelope = Envelope{.code = 400, .message = "请核对设备", .errorCode = "AUTH_DEVICE_REVIEW"}});
    // The first round asks the service and passes on its 400. The second finds the problem already
    // known and answers 503 with the same error code, without asking again.
    for (int i = 0; i < 2; ++i) {
        try {
            await(api_->get(QStringLiteral("/auth/sessions")));
            // Reached only if the request did not throw, which would otherwise go unnoticed.
            ADD_FAILURE() << "sent";
        } catch (const ServerException& e) {
            EXPECT_EQ(e.errorCode(), QStringLiteral("AUTH_DEVICE_REVIEW"));
            EXPECT_EQ(e.code(), i == 0 ? 400 : 503);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("请核对设备")));
        }
    }
    EXPECT_TRUE(service().requests("GET", "/api/auth/sessions").isEmpty());
    // The script answers only one refresh, so the count shows that the second round did not post
    // another.
    EXPECT_EQ(refreshPosts(), 1);
}

TEST_F(AuthInterceptorTest, UnreadableDocumentGivesStorageUnavailable) {
    signIn();
    AtomicProtectedDocument raw(storage_, AuthSessionService::documentKey(config().apiBaseUrl()));
    const QString key = AuthSessionService::documentKey(config().apiBaseUrl()) + QStringLiteral(".head");
    // Replaces the stored head with text that is not valid JSON, after signIn has written a
    // document there.
    await(storage_->set(key, QStringLiteral("{broken")));
    // The session has to be opened again to meet the damaged document, and the client rebuilt on
    // top of it.
    open();
    makeClient();
    try {
        await(api_->get(QStringLiteral("/auth/sessions")));
        ADD_FAILURE() << "sent";
    } catch (const ServerException& e) {
        EXPECT_EQ(e.errorCode(), QStringLiteral("AUTH_STORAGE_UNAVAILABLE"));
        // Made up on the client's side, as no request reached the service.
        EXPECT_EQ(e.code(), 503);
    }
    EXPECT_TRUE(service().requests("GET", "/api/auth/sessions").isEmpty());
}

TEST_F(AuthInterceptorTest, AnswerForASignInThatEndedMeanwhileIsNotDelivered) {
    signIn();
    // The answer itself is a success; the delay leaves time to sign out while it is on its way.
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .envelope = Envelope{.data = Json{{"private", "data"}}},
                      .delayMs = 300});
    bool done = false;
    std::optional<HttpResponse> answer;
    std::exception_ptr error;
    auto running = detail::capture<HttpResponse>(api_->get(QStringLiteral("/auth/sessions")), answer, error, done);
    // Waits until the service has the request, so the logout falls between sending and answer.
    // Signing out earlier would test a request that was never sent for this user.
    ASSERT_TRUE(spinUntil([&] { return !service().requests("GET", "/api/auth/sessions").isEmpty(); }));
    await(sessions_->logoutLocally());
    detail::spinUntil(done);
    // Data fetched for the ended sign-in must not reach the caller, who gets an error instead.
    EXPECT_FALSE(answer);
    EXPECT_TRUE(error);
    // The user signed out: nothing to explain.
    EXPECT_FALSE(sessions_->sessionEndReason());
}

}  // namespace
}  // namespace verdane::test
