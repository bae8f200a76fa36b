// The session store against the local test service over real HTTPS, with the
// real protected store under a temporary VERDANE_HOME: the document and its
// legacy import, login validation and attempt numbers, refresh timing, single
// flight and failure rules, the logout queue, restarts over the same files,
// and that no token reaches a file in the clear.
#include "core/error/data_format_exception.h"
#include "core/network/interceptors/auth_session_problem.h"
#include "core/storage/atomic_protected_document.h"
#include "tests/core/auth/session_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

QString problemCode(QCoro::Task<> task) {
    try {
        await(std::move(task));
    } catch (const AuthSessionProblem& problem) {
        return problem.code();
    }
    return QStringLiteral("<none>");
}

template <typename T>
AuthSessionProblem problemOf(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const AuthSessionProblem& problem) {
        return problem;
    }
    return AuthSessionProblem(QStringLiteral("<none>"), {});
}

// Adds two refresh helpers that work on the fixture's present objects. The count comes from the
// requests the service has recorded, and the clock helper needs a signed-in session because it
// dereferences current().
class AuthSessionServiceTest : public SessionTest {
protected:
    int refreshPosts() const { return int(service().requests("POST", "/api/auth/sessions/refresh").size()); }
    // With an expiry 3,600,000 ms after sign-in, the default puts now_ 3,570,000 ms after it. That
    // is 30 seconds before expiry, inside the last minute in which a refresh counts as due.
    void expireSoon(qint64 aheadMs = 30'000) { now_ = sessions_->current()->localAccessExpiresAt() - aheadMs; }
};

// The legacy keys are written after open() and before the first credentials() call, because
// loading the document is what imports them. The rows show that an import needs a non-empty access
// token and a marker that is either absent or names this server.
TEST_F(AuthSessionServiceTest, FirstLoadImportsLegacyTokensOnceUnlessAnotherServerWroteThem) {
    struct Case {
        const char* name;
        std::optional<QString> marker;
        QString accessToken;
        bool imported;
    };
    const QList<Case> cases = {
        {"no marker", std::nullopt, QStringLiteral("old-access"), true},
        {"marker of this server", config().apiBaseUrl(), QStringLiteral("old-access"), true},
        {"empty access token", std::nullopt, QString(), false},
        {"marker of another server", QStringLiteral("https://other.example/api"), QStringLiteral("old-access"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseHome;
        // Must be set before open(), which builds its stores under this folder. Without a home of
        // its own, a row would find the document of the row before it and import nothing.
        qputenv("VERDANE_HOME", caseHome.path().toUtf8());
        open();
        if (c.marker) {
            await(storage_->set(AuthSessionService::legacyMarkerKey, *c.marker));
        }
        await(storage_->set(QStringLiteral("access_token"), c.accessToken));
        await(storage_->set(QStringLiteral("refresh_token"), QStringLiteral("old-refresh")));
        await(storage_->set(QStringLiteral("current_user_id"), QStringLiteral("u9")));

        const std::optional<AuthCredentials> credentials = await(sessions_->credentials());
        EXPECT_EQ(credentials.has_value(), c.imported);
        if (credentials) {
            EXPECT_EQ(credentials->userId(), QStringLiteral("u9"));
            EXPECT_EQ(credentials->token(), QStringLiteral("old-access"));
            // Imported tokens come without a session, so they cannot be renewed. They are not
            // reported as due, and an explicit refresh() asks for a new login instead.
            EXPECT_FALSE(credentials->session());
            EXPECT_TRUE(credentials->contextKey().startsWith(QStringLiteral("u9:")));
            EXPECT_FALSE(sessions_->needsAccessRefresh());
            EXPECT_EQ(problemOf(sessions_->refresh()).code(), QStringLiteral("AUTH_LEGACY_RELOGIN_REQUIRED"));
        }
        // The old tokens are removed whether or not they were imported, while the user id stays
        // where it was.
        EXPECT_FALSE(await(storage_->containsKey(QStringLiteral("access_token"))));
        EXPECT_FALSE(await(storage_->containsKey(QStringLiteral("refresh_token"))));
        EXPECT_EQ(await(storage_->get<QString>(QStringLiteral("current_user_id"))), QStringLiteral("u9"));
        // The marker names this server afterwards even in the row where the empty access token
        // left nothing to import.
        if (!c.marker || *c.marker == config().apiBaseUrl()) {
            EXPECT_EQ(await(storage_->get<QString>(AuthSessionService::legacyMarkerKey)), config().apiBaseUrl());
        }
        const Json first = document();
        // A restart finds the stored document, so the outcome stays the same although the legacy
        // keys are gone, and the installation id is not drawn again.
        open();
        EXPECT_EQ(await(sessions_->credentials()).has_value(), c.imported);
        EXPECT_EQ(document()["installationId"], first["installationId"]);
    }
    // The folders of the rows are deleted as each iteration ends, so the variable goes back to the
    // fixture's own home, which still exists.
    qputenv("VERDANE_HOME", home_->path().toUtf8());
}

// Plants a document with schema version 2 under the key the service will read, before the service
// has loaded anything.
TEST_F(AuthSessionServiceTest, DocumentOfAnotherSchemaIsRefusedAndNothingIsWritten) {
    AtomicProtectedDocument raw(storage_, AuthSessionService::documentKey(config().apiBaseUrl()));
    await(raw.write(Json{{"schemaVersion", 2}, {"installationId", "x"}, {"current", nullptr}}));
    // The second round shows that the first refusal leaves nothing behind that would let a later
    // initialize() succeed.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(problemCode(sessions_->initialize()), QStringLiteral("AUTH_STORAGE_VERSION_UNSUPPORTED"));
    }
    EXPECT_EQ(await(raw.read())->at("schemaVersion"), 2);
}

// The second address shows the URL alphabet: its last three bytes, "pi?", encode to "cGk/" in
// standard Base64 and to "cGk_" here. The port is part of the key too, so two ports on one host
// have separate documents.
TEST_F(AuthSessionServiceTest, DocumentKeyHoldsTheUnpaddedBase64UrlOfTheApiBase) {
    EXPECT_EQ(AuthSessionService::documentKey(QStringLiteral("https://a.example/api")),
              QStringLiteral("verdane.auth.v146.aHR0cHM6Ly9hLmV4YW1wbGUvYXBp"));
    EXPECT_EQ(AuthSessionService::documentKey(QStringLiteral("https://a.example:8443/api?")),
              QStringLiteral("verdane.auth.v146.aHR0cHM6Ly9hLmV4YW1wbGU6ODQ0My9hcGk_"));
}

// Takes one genuine login answer and spoils a copy of it in one place per row. Every spoiled copy
// must be refused with the same code and leave the document as it was, and the same attempt must
// still accept the genuine answer at the end.
TEST_F(AuthSessionServiceTest, LoginAnswersOutsideTheSessionRulesChangeNothing) {
    const AuthLoginAttempt attempt = await(sessions_->beginLogin(AuthSessionService::deviceName));
    SessionEndpointClient client(config(), diagnostics_);
    const Json valid = await(client.post(QStringLiteral("/auth/login"), Json{{"phoneNumber", json::toStd(kPhone)},
                                                                             {"password", json::toStd(kPassword)},
                                                                             {"session", attempt.session}}));
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
    };
    const QList<Case> cases = {
        {"upper-case session id",
         [](Json& a) {
             // The id is the same apart from letter case, so this row fails if ids are compared or
             // matched without regard to case.
             a["authSession"]["sessionId"] =
                 json::toStd(json::toQt(a["authSession"]["sessionId"].get<std::string>()).toUpper());
         }},
        {"session id ending in a line feed",
         [](Json& a) { a["authSession"]["sessionId"] = a["authSession"]["sessionId"].get<std::string>() + "\n"; }},
        {"session id ending in a carriage return and line feed",
         [](Json& a) { a["authSession"]["sessionId"] = a["authSession"]["sessionId"].get<std::string>() + "\r\n"; }},
        {"line feed inside the session id",
         [](Json& a) {
             // Swaps the ninth character for a line feed, so the length stays right and a check of
             // length alone would let it through. The two rows above cover the end of the id,
             // where a Perl-style "$" also matches before a final line feed.
             a["authSession"]["sessionId"] = a["authSession"]["sessionId"].get<std::string>().replace(8, 1, "\n");
         }},
        {"foreign installation", [](Json& a) { a["authSession"]["installationId"] = "another-installation"; }},
        {"inactive session", [](Json& a) { a["authSession"]["active"] = false; }},
        {"expiresIn 0", [](Json& a) { a["expiresIn"] = 0; }},
        {"expiresIn fractional", [](Json& a) { a["expiresIn"] = 3600.0; }},
        {"negative generation", [](Json& a) { a["authSession"]["generation"] = -1; }},
        {"empty token", [](Json& a) { a["token"] = ""; }},
        {"no session", [](Json& a) { a.erase("authSession"); }},
    };
    // Taken after beginLogin(), so anything the attempt itself stored is part of the state that
    // must not change.
    const Json before = document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json answer = valid;
        c.spoil(answer);
        EXPECT_EQ(problemOf(sessions_->acceptLogin(answer, attempt)).code(),
                  QStringLiteral("AUTH_SESSION_PROTOCOL_REQUIRED"));
        EXPECT_EQ(document(), before);
    }
    EXPECT_TRUE(await(sessions_->acceptLogin(valid, attempt)));
    EXPECT_EQ(sessions_->current()->userId(), QStringLiteral("u1"));
    // The lifetime is counted from the test's clock: an expiresIn of 3600 seconds becomes now_ +
    // 3,600,000 ms. now_ has not moved since the login began, so the sum is exact.
    EXPECT_EQ(sessions_->current()->localAccessExpiresAt(), now_ + 3600 * 1000);
}

// An outdated answer is not an error: acceptLogin() returns false and stores nothing, although the
// service itself granted the login. An attempt becomes outdated through a newer beginLogin() or
// through a local logout.
TEST_F(AuthSessionServiceTest, OnlyTheNewestAttemptIsStoredAndALogoutWinsOverAnAnswerOnItsWay) {
    const AuthLoginAttempt first = await(sessions_->beginLogin(AuthSessionService::deviceName));
    const AuthLoginAttempt second = await(sessions_->beginLogin(AuthSessionService::deviceName));
    SessionEndpointClient client(config(), diagnostics_);
    const auto answerFor = [&](const AuthLoginAttempt& attempt) {
        return await(client.post(QStringLiteral("/auth/login"), Json{{"phoneNumber", json::toStd(kPhone)},
                                                                     {"password", json::toStd(kPassword)},
                                                                     {"session", attempt.session}}));
    };
    // The second attempt already exists here, so the first one's answer is too late even though it
    // is the first to arrive.
    EXPECT_FALSE(await(sessions_->acceptLogin(answerFor(first), first)));
    EXPECT_FALSE(sessions_->current());

    const AuthLoginAttempt third = await(sessions_->beginLogin(AuthSessionService::deviceName));
    const Json answer = answerFor(third);
    // The order matters: the answer has been received but not yet accepted when the logout
    // happens, as when a user signs out while a login is in flight.
    await(sessions_->logoutLocally());
    EXPECT_FALSE(await(sessions_->acceptLogin(answer, third)));
    EXPECT_FALSE(sessions_->current());
    // The second attempt is never sent. Beginning it is enough to outdate the first.
    Q_UNUSED(second);
}

// A caller that let the service go while its document loaded still gets the
// signed-in credentials, not what is left of a freed document.
TEST_F(AuthSessionServiceTest, ReadingTheCredentialsOutlivesTheServiceThatStartedIt) {
    signIn();
    // The service that signed in already holds its document, so a new one is needed for
    // credentials() to have something to load.
    open();
    // The exchange leaves sessions_ null, and the temporary pointer is released at the end of this
    // statement, so the test holds no reference to the service while the reading is finished
    // below.
    auto reading = startTask(std::exchange(sessions_, nullptr)->credentials());
    finish(reading);
    ASSERT_FALSE(reading.error());
    ASSERT_TRUE(reading.value()->has_value());
    EXPECT_EQ(reading.value()->value().userId(), QStringLiteral("u1"));
}

// Checks both sides of the limit: at 61 seconds before expiry nothing is due, at 59 seconds a
// refresh is.
TEST_F(AuthSessionServiceTest, RefreshIsDueFromSixtySecondsBeforeExpiry) {
    signIn();
    const qint64 expiry = sessions_->current()->localAccessExpiresAt();
    now_ = expiry - 61'000;
    EXPECT_FALSE(sessions_->needsAccessRefresh());
    now_ = expiry - 59'000;
    EXPECT_TRUE(sessions_->needsAccessRefresh());
    // Moves the clock back out of the window, so that refreshIfNeeded() has to return without
    // sending anything.
    now_ = expiry - 61'000;
    await(sessions_->refreshIfNeeded());
    EXPECT_EQ(refreshPosts(), 0);
}

TEST_F(AuthSessionServiceTest, ConcurrentCallersShareOneRefresh) {
    signIn();
    const QString oldToken = sessions_->current()->token();
    expireSoon();
    // Both tasks are started before either is finished, so the second caller arrives while the
    // first refresh is still under way and has to join it rather than send its own request.
    auto first = startTask(sessions_->refreshIfNeeded());
    auto second = startTask(sessions_->refreshIfNeeded());
    finish(first);
    finish(second);
    EXPECT_FALSE(first.error());
    EXPECT_FALSE(second.error());
    EXPECT_EQ(refreshPosts(), 1);
    EXPECT_NE(sessions_->current()->token(), oldToken);
    // A new session starts at generation 0, so 1 means that exactly one renewal was stored. A
    // second refresh would have made it 2.
    EXPECT_EQ(sessions_->current()->generation(), 1);
    // The record of the refresh under way is cleared once the new credentials are stored.
    EXPECT_TRUE(document()["refresh"].is_null());
}

// Maps refusals to what becomes of the session. Answers of 503, 502 or an unusable shape are tried
// a second time, which is why their scripts run twice: after a single scripted failure the second
// try would reach the service's ordinary handler and succeed. The 400, 401, 409 and 429 answers
// end after one request.
TEST_F(AuthSessionServiceTest, RefreshFailuresEndBlockOrKeepTheSession) {
    struct Case {
        const char* name;
        QList<Script> answers;
        QString code;
        std::optional<int> status;
        int posts;
        // signedOut drops the session and queues its logout, blocked keeps the session but stops
        // automatic refreshes, and pending keeps the request so that it stays due.
        enum { signedOut, blocked, pending } outcome;
    };
    const QList<Case> cases = {
        {"reused refresh token",
         {{.method = "POST",
           .status = 409,
           .envelope = Envelope{.code = 409, .message = nullptr, .errorCode = "AUTH_REFRESH_REUSED"}}},
         "AUTH_REFRESH_REUSED",
         409,
         1,
         Case::signedOut},
        {"HTTP 200 carrying 401",
         {{.method = "POST",
           .envelope = Envelope{.code = 401, .message = "会话无效", .errorCode = "AUTH_SESSION_INVALID"}}},
         "AUTH_SESSION_INVALID",
         401,
         1,
         Case::signedOut},
        {"refusal that needs a person",
         {{.method = "POST",
           .status = 400,
           .envelope = Envelope{.code = 400, .message = "核对", .errorCode = "AUTH_DEVICE_REVIEW"}}},
         "AUTH_DEVICE_REVIEW",
         400,
         1,
         Case::blocked},
        {"rate limited",
         {{.method = "POST",
           .status = 429,
           .envelope = Envelope{.code = 429, .message = "慢", .errorCode = "AUTH_RATE"}}},
         "AUTH_RATE",
         429,
         1,
         Case::pending},
        {"service down twice",
         {{.method = "POST",
           .times = 2,
           .status = 503,
           .envelope = Envelope{.code = 503, .message = "忙", .errorCode = "BUSY"}}},
         "BUSY",
         503,
         2,
         Case::pending},
        {"HTML from a proxy twice",
         {{.method = "POST",
           .times = 2,
           .status = 502,
           .body = "<html>bad gateway</html>",
           .contentType = "text/html"}},
         "AUTH_NETWORK_UNCERTAIN",
         502,
         2,
         Case::pending},
        {"answer without envelope",
         {{.method = "POST", .times = 2, .envelope = Envelope{.data = Json::array()}}},
         "AUTH_RESPONSE_INVALID",
         std::nullopt,
         2,
         Case::pending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh installation and service state, so that the request count and the
        // stored document belong to this row alone.
        startOver();
        signIn();
        expireSoon();
        for (Script script : c.answers) {
            // The rows leave the path out because it is the same for all of them. The loop
            // variable is a copy, so the table stays unchanged.
            script.path = "/api/auth/sessions/refresh";
            service().script(script);
        }
        const AuthSessionProblem problem = problemOf(sessions_->refresh());
        EXPECT_EQ(problem.code(), c.code);
        EXPECT_EQ(problem.status(), c.status);
        EXPECT_EQ(refreshPosts(), c.posts);
        const Json stored = document();
        // The code is kept in the document as well as thrown, whatever the outcome for the
        // session.
        EXPECT_EQ(stored["issueCode"], json::toStd(c.code));
        switch (c.outcome) {
            case Case::signedOut:
                EXPECT_FALSE(sessions_->current());
                // Ending the session on a refusal still leaves a logout to send, and it covers
                // this device and not the others.
                ASSERT_EQ(stored["logouts"].size(), 1u);
                EXPECT_EQ(stored["logouts"][0]["allDevices"], false);
                break;
            case Case::blocked:
                EXPECT_EQ(stored["refresh"]["blockedStatus"], 400);
                // The clock still stands 30 seconds before expiry, so it is the block and not the
                // time that makes this false.
                EXPECT_FALSE(sessions_->needsAccessRefresh());
                break;
            case Case::pending:
                EXPECT_TRUE(stored["refresh"].is_object());
                // Without a blockedCode the stored request counts as unfinished, and the next
                // check reports it as due again.
                EXPECT_FALSE(stored["refresh"].contains("blockedCode"));
                EXPECT_TRUE(sessions_->needsAccessRefresh());
                break;
        }
    }
}

TEST_F(AuthSessionServiceTest, SecondTryAfterALostAnswerStoresTheNewCredentials) {
    signIn();
    expireSoon();
    // The connection is cut after 4 of the 64 bytes, so the client cannot tell what became of its
    // request. The script runs once, which leaves the second try to the service's ordinary
    // handler.
    service().script({.method = "POST",
                      .path = "/api/auth/sessions/refresh",
                      .times = 1,
                      .status = 200,
                      .body = QByteArray(64, 'x'),
                      .dropAfterBytes = 4});
    EXPECT_TRUE(await(sessions_->refresh()));
    EXPECT_EQ(refreshPosts(), 2);
    // One pause of 300 ms lies between the two tries. The fixture records it without waiting, so
    // the test does not slow down.
    ASSERT_EQ(pauses_.size(), 1u);
    EXPECT_EQ(pauses_[0], std::chrono::milliseconds(300));
    const Json stored = document();
    EXPECT_TRUE(stored["refresh"].is_null());
    // The first try's trouble must not remain visible once the second has succeeded.
    EXPECT_FALSE(stored.contains("issueCode"));
    EXPECT_EQ(sessions_->current()->generation(), 1);
}

// Follows a refused refresh through a restart. The automatic path repeats the stored refusal
// without asking the service again, and an explicit retry sends the stored request.
TEST_F(AuthSessionServiceTest, BlockedRefreshStaysBlockedAcrossRestartsUntilAnExplicitRetry) {
    signIn();
    expireSoon();
    service().script({.method = "POST",
                      .path = "/api/auth/sessions/refresh",
                      .times = 1,
                      .status = 400,
                      .envelope = Envelope{.code = 400, .message = "请核对设备", .errorCode = "AUTH_DEVICE_REVIEW"}});
    problemOf(sessions_->refresh());
    const Json firstBody = service().requests("POST", "/api/auth/sessions/refresh")[0].json();
    open();
    // The code and the message come from the document here, since the service object is new and
    // the request count stays at 1.
    const AuthSessionProblem blocked = problemOf(sessions_->refreshIfNeeded());
    EXPECT_EQ(blocked.code(), QStringLiteral("AUTH_DEVICE_REVIEW"));
    EXPECT_EQ(blocked.message(), QStringLiteral("请核对设备"));
    EXPECT_EQ(refreshPosts(), 1);
    // Passing true asks for the retry despite the block. The script ran once, so this request is
    // answered normally.
    EXPECT_TRUE(await(sessions_->refresh(std::nullopt, true)));
    const auto posts = service().requests("POST", "/api/auth/sessions/refresh");
    ASSERT_EQ(posts.size(), 2);
    // The same body goes out again, request id included, so the service sees a repeat of the first
    // request and not a new one.
    EXPECT_EQ(posts[1].json(), firstBody);
}

// The two 503 answers use up both tries of the first refresh. After the restart the third post
// must carry the same body, which shows that the request is kept in the document and not rebuilt.
TEST_F(AuthSessionServiceTest, PendingRefreshIsSentUnchangedAfterARestart) {
    signIn();
    expireSoon();
    service().script({.method = "POST",
                      .path = "/api/auth/sessions/refresh",
                      .times = 2,
                      .status = 503,
                      .envelope = Envelope{.code = 503, .message = "忙", .errorCode = "BUSY"}});
    problemOf(sessions_->refresh());
    const Json pendingBody = service().requests("POST", "/api/auth/sessions/refresh")[0].json();
    open();
    await(sessions_->refreshIfNeeded());
    const auto posts = service().requests("POST", "/api/auth/sessions/refresh");
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(posts[2].json(), pendingBody);
    EXPECT_EQ(sessions_->current()->generation(), 1);
}

// Writes a blocked refresh into the document by hand, because the store picks blocks up when it
// starts. An uncertain network without a status is lifted there, while a reused token with status
// 409 stays blocked.
TEST_F(AuthSessionServiceTest, TransientBlockIsLiftedAtStartButAReuseBlockIsKept) {
    signIn();
    for (const auto& [code, status, lifted] :
         {std::tuple{"AUTH_NETWORK_UNCERTAIN", Json(), true}, std::tuple{"AUTH_REFRESH_REUSED", Json(409), false}}) {
        AtomicProtectedDocument raw(storage_, AuthSessionService::documentKey(config().apiBaseUrl()));
        Json stored = *await(raw.read());
        // The context, owner and generation are those of the signed-in session, so that the record
        // belongs to it. Generation 0 is right because no refresh has happened yet.
        stored["refresh"] = Json{{"context", json::toStd(sessions_->current()->contextKey())},
                                 {"owner", "u1"},
                                 {"baseGeneration", 0},
                                 {"body", sessions_->current()->operationBody(QStringLiteral("r1"))},
                                 {"blockedCode", code}};
        // A null status stands for a block without one, so the field is left out instead of being
        // stored as null.
        if (!status.is_null()) {
            stored["refresh"]["blockedStatus"] = status;
        }
        await(raw.write(stored));
        open();
        await(sessions_->initialize());
        EXPECT_EQ(!document()["refresh"].contains("blockedCode"), lifted) << code;
    }
}

TEST_F(AuthSessionServiceTest, AReplayedOldRefreshTokenEndsTheSessionAtTheService) {
    signIn();
    // Must be taken before the refresh, while current() still has the first refresh token.
    const Json oldBody = sessions_->current()->operationBody(QStringLiteral("11111111-1111-4111-8111-111111111111"));
    expireSoon();
    await(sessions_->refresh());
    SessionEndpointClient client(config(), diagnostics_);
    // Goes through a bare client, so the store does not learn of the replay and still believes its
    // session is good.
    EXPECT_EQ(problemOf(client.post(QStringLiteral("/auth/sessions/refresh"), oldBody)).code(),
              QStringLiteral("AUTH_REFRESH_REUSED"));
    now_ = sessions_->current()->localAccessExpiresAt();
    // The service has ended the whole session because of the replay, so the store's own newer
    // token is refused with 401 and the store signs out too.
    const AuthSessionProblem ended = problemOf(sessions_->refresh());
    EXPECT_EQ(ended.status(), 401);
    EXPECT_FALSE(sessions_->current());
}

// Queues three logouts and lets the service refuse the first. After a 503 the replay stops, with 1
// request sent and 0 confirmed. After a 409 it goes on, with 3 sent and 2 confirmed. The refused
// logout stays pending in both cases.
TEST_F(AuthSessionServiceTest, LogoutReplayGoesOnAfterDefinitiveRefusalsAndStopsOtherwise) {
    struct Case {
        int status;
        int sent;
    };
    for (const Case& c : {Case{503, 1}, Case{409, 3}}) {
        SCOPED_TRACE(c.status);
        startOver();
        for (int i = 0; i < 3; ++i) {
            signIn();
            await(sessions_->logoutLocally());
        }
        ASSERT_EQ(document()["logouts"].size(), 3u);
        service().script(
            {.method = "POST",
             .path = "/api/auth/sessions/logout",
             .times = 1,
             .status = c.status,
             .envelope = Envelope{.code = c.status, .message = "拒绝", .errorCode = "AUTH_LOGOUT_REFUSED"}});
        await(sessions_->recoverLogouts());
        EXPECT_EQ(service().requests("POST", "/api/auth/sessions/logout").size(), c.sent);
        // The message of the refusal is kept even when later logouts in the same replay succeed.
        EXPECT_EQ(document()["issueMessage"], "设备退出尚未确认：拒绝");
        EXPECT_TRUE(sessions_->hasPendingLogout());
        EXPECT_EQ(sessions_->completedLogouts().size(), c.sent - 1);
    }
}

// A 401 with AUTH_SESSION_INVALID means that the session is already gone, so the logout has
// reached its goal. It leaves the queue without a result, and the replay goes on to the next one.
TEST_F(AuthSessionServiceTest, ALogoutTheServiceNoLongerKnowsIsDoneAndNeverResent) {
    for (int i = 0; i < 2; ++i) {
        signIn();
        await(sessions_->logoutLocally());
    }
    ASSERT_EQ(document()["logouts"].size(), 2u);
    const Json forgotten = document()["logouts"][0];
    service().script({.method = "POST",
                      .path = "/api/auth/sessions/logout",
                      .times = 1,
                      .status = 401,
                      .envelope = Envelope{.code = 401, .message = "登录会话已结束", .errorCode = "AUTH_SESSION_INVALID"}});
    await(sessions_->recoverLogouts());
    EXPECT_EQ(service().requests("POST", "/api/auth/sessions/logout").size(), 2) << "the next one still went";
    // The entry that remains is the second logout, confirmed and waiting to be consumed.
    ASSERT_EQ(document()["logouts"].size(), 1u);
    EXPECT_NE(document()["logouts"][0]["requestId"], forgotten["requestId"]);
    EXPECT_EQ(sessions_->completedLogouts().size(), 1);
    EXPECT_FALSE(sessions_->hasPendingLogout());
    EXPECT_FALSE(document().contains("issueMessage"));

    // Another replay finds nothing left to send, so the request count stays at 2.
    await(sessions_->recoverLogouts());
    EXPECT_EQ(service().requests("POST", "/api/auth/sessions/logout").size(), 2);
}

TEST_F(AuthSessionServiceTest, ConfirmedLogoutsWaitUntilConsumed) {
    signIn();
    await(sessions_->logoutLocally());
    // There is no session any more, so the second call must not queue another logout.
    await(sessions_->logoutLocally());
    ASSERT_EQ(document()["logouts"].size(), 1u);
    const QString requestId = json::toQt(document()["logouts"][0]["requestId"].get<std::string>());
    // Consuming a logout that the service has not confirmed yet must leave it in the queue, or it
    // would never be sent.
    await(sessions_->consumeLogoutResult(requestId));
    EXPECT_TRUE(sessions_->hasLogoutWork());
    await(sessions_->recoverLogouts());
    ASSERT_EQ(sessions_->completedLogouts().size(), 1);
    EXPECT_EQ(sessions_->completedLogouts()[0]["result"]["allDevices"], false);
    // Once confirmed, the entry keeps its result and drops the request body, which is no longer
    // needed for sending.
    EXPECT_FALSE(sessions_->completedLogouts()[0].contains("body"));
    await(sessions_->consumeLogoutResult(requestId));
    EXPECT_FALSE(sessions_->hasLogoutWork());
    EXPECT_FALSE(document().contains("issueCode"));
}

// A pending logout of all devices blocks sign-in, and beginLogin() replays it first. If the
// service refuses with 400, 401 or 409, the entry is turned into a logout of this device and
// sign-in goes on. After a 503 the outcome is open, so sign-in stays blocked.
TEST_F(AuthSessionServiceTest, RefusedLogoutOfAllDevicesNoLongerBlocksSignIn) {
    struct Case {
        int status;
        bool blocksAfterReplay;
    };
    for (const Case& c : {Case{400, false}, Case{401, false}, Case{409, false}, Case{503, true}}) {
        SCOPED_TRACE(c.status);
        startOver();
        signIn();
        await(sessions_->logoutLocally(true));
        EXPECT_TRUE(sessions_->loginBlocked());
        // The script is set before beginLogin() because that call sends the queued request itself.
        service().script(
            {.method = "POST",
             .path = "/api/auth/sessions/logout-all",
             .times = 1,
             .status = c.status,
             .envelope = Envelope{.code = c.status, .message = "拒绝", .errorCode = "AUTH_LOGOUT_REFUSED"}});
        if (c.blocksAfterReplay) {
            EXPECT_EQ(problemOf(sessions_->beginLogin(AuthSessionService::deviceName)).code(),
                      QStringLiteral("AUTH_LOGOUT_ALL_PENDING"));
            continue;
        }
        await(sessions_->beginLogin(AuthSessionService::deviceName));
        EXPECT_FALSE(sessions_->loginBlocked());
        // The refusal stays readable, so the user can be told that the other devices may still be
        // signed in.
        EXPECT_TRUE(sessions_->logoutAllFailure().has_value());
        ASSERT_EQ(document()["logouts"].size(), 1u);
        EXPECT_EQ(document()["logouts"][0]["allDevices"], false);
        EXPECT_EQ(document()["issueMessage"], "退出所有设备尚未确认：拒绝");
        // The entry now asks for this device alone, and the service confirms it through the
        // ordinary logout.
        await(sessions_->recoverLogouts());
        EXPECT_EQ(sessions_->completedLogouts().size(), 1);
    }
}

TEST_F(AuthSessionServiceTest, OneFailedProtectedReadDoesNotKeepTheSessionUnreadable) {
    signIn();
    open();
    // Set after open(), which makes a new protected store, and before the first load. Exactly one
    // read fails, so the next call has to load again instead of repeating a remembered failure.
    secure_->failReads = 1;
    EXPECT_THROW(await(sessions_->initialize()), std::exception);
    EXPECT_EQ(await(sessions_->credentials())->userId(), QStringLiteral("u1"));
}

// Changes the installation id of the document but not the one inside its session. The two no
// longer match, so the session is ignored and the reader gets no credentials.
TEST_F(AuthSessionServiceTest, DocumentWithAForeignSessionIsNeverUsed) {
    signIn();
    AtomicProtectedDocument raw(storage_, AuthSessionService::documentKey(config().apiBaseUrl()));
    Json stored = *await(raw.read());
    stored["installationId"] = "00000000-0000-4000-8000-000000000000";
    await(raw.write(stored));
    open();
    EXPECT_FALSE(await(sessions_->credentials()));
}

// Collects the tokens from before and after a refresh, runs a logout through to the service, and
// then searches the files under the home for them.
TEST_F(AuthSessionServiceTest, TokensNeverReachAFileOrAnEventInTheClear) {
    QStringList secrets;
    const Json answer = signIn();
    secrets << json::toQt(answer["token"].get<std::string>()) << json::toQt(answer["refreshToken"].get<std::string>());
    expireSoon();
    await(sessions_->refresh());
    // Has to be read before the logout, which clears current().
    secrets << sessions_->current()->token() << sessions_->current()->refreshToken();
    await(sessions_->logoutLocally());
    await(sessions_->recoverLogouts());
    // The service goes first because it shares the storage and the diagnostics. The files are read
    // after these objects have been released.
    sessions_->dispose();
    sessions_.reset();
    diagnostics_.reset();
    prefs_.reset();
    storage_.reset();
    const auto files = homeFiles();
    // Without any files the loops below would check nothing and the test would pass for no reason.
    EXPECT_FALSE(files.isEmpty());
    for (const QString& secret : secrets) {
        for (const auto& [path, bytes] : files) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << path.toStdString();
            // Looks for the encoded form too, since a token in Base64 is as readable as the token
            // itself.
            EXPECT_FALSE(bytes.contains(secret.toUtf8().toBase64())) << path.toStdString();
        }
    }
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

// Agrees to the repair at once. As it is a function of its own, the lambda passed to beginLogin()
// just returns its task and is not a coroutine.
QCoro::Task<bool> yes() { co_return true; }

// Breaks the stored document, then signs in with a callback that permits the repair. The damaged
// document stays until the login is accepted, so an abandoned login replaces nothing.
TEST_F(AuthSessionServiceTest, RepairLoginReplacesADamagedDocumentWithANewInstallation) {
    signIn();
    const Json before = document();
    const QString key = AuthSessionService::documentKey(config().apiBaseUrl());
    // Overwrites the entry the document is read through with text that is not valid JSON. The
    // restart after it is needed because the running service has already loaded the good copy.
    await(storage_->set(key + QStringLiteral(".head"), QStringLiteral("{broken")));
    open();
    EXPECT_THROW(await(sessions_->initialize()), AuthStorageCorruption);
    const AuthLoginAttempt attempt = await(sessions_->beginLogin(AuthSessionService::deviceName, [] { return yes(); }));
    ASSERT_TRUE(attempt.damagedVersion);
    AtomicProtectedDocument raw(storage_, key);
    // beginLogin() has only noted which damaged version it saw. The stored version is still that
    // one.
    EXPECT_EQ(await(raw.version()), *attempt.damagedVersion);
    SessionEndpointClient client(config(), diagnostics_);
    const Json answer = await(client.post(QStringLiteral("/auth/login"), Json{{"phoneNumber", json::toStd(kPhone)},
                                                                              {"password", json::toStd(kPassword)},
                                                                              {"session", attempt.session}}));
    EXPECT_TRUE(await(sessions_->acceptLogin(answer, attempt)));
    EXPECT_NE(document()["installationId"], before["installationId"]);
    // The new installation id was already part of the attempt sent to the service, so the answer
    // and the new document agree on it.
    EXPECT_EQ(document()["installationId"], attempt.session["installationId"]);
    open();
    EXPECT_EQ(await(sessions_->credentials())->userId(), QStringLiteral("u1"));
}

}  // namespace
}  // namespace verdane::test
