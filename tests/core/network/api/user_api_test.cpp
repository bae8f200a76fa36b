// UserApi over real HTTPS to the local test service: the envelope, the
// refusal of signed-out users, the retry and timeout marks, and the failures.
#include "core/network/snapshots/cached_get.h"
#include "core/network/api/user_api.h"
#include "tests/support/manual_timers.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"


#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Expected wherever the service's own message is withheld: when it is empty, not text, over 500
// characters, or reads like an exception name, markup or a stack line.
const QString kGeneric = QStringLiteral("操作未完成，请查看错误详情或稍后重试");

// Points a client at the local service's /api root, so a request for /goals arrives there as
// /api/goals. Scripts must therefore name the path with its /api prefix, while calls leave it out.
class UserApiTest : public TestServiceTest {
protected:
    // Gives the caller sole ownership; the tests keep the chain in a local that outlives each
    // UserApi built on its client. The options default to none, and a test that needs its own
    // timeout passes them in.
    std::unique_ptr<ServiceChain> chain(HttpBaseOptions base = {}) {
        return std::make_unique<ServiceChain>(service().url("/api"), std::move(base));
    }
};

// The result of one call, flattened so that successes and failures compare field by field. The
// optional around data matters: a success carrying null holds Json(), while a failure holds
// nothing, and the two must not compare equal.
struct Outcome {
    std::optional<Json> data = std::nullopt;  // set on success
    QString message = {};                     // first line of the failure message
    std::optional<QString> errorCode = std::nullopt;
    std::optional<int> statusCode = std::nullopt;
    std::optional<Json> failureData = std::nullopt;
    bool networkUnavailable = false;
};

// Awaits the call and turns a UserApiException into plain fields. An exception of another type is
// not caught, so it fails the test instead of passing as an ordinary failure.
Outcome outcomeOf(QCoro::Task<Json> task) {
    try {
        return {.data = await(std::move(task))};
    } catch (const UserApiException& e) {
        // Cuts the text at the first newline, because the line below it carries a reference that
        // differs from request to request: "版本冲突\n[GOAL_CONFLICT · …" becomes "版本冲突".
        return {.message = e.message().section(QLatin1Char('\n'), 0, 0),
                .errorCode = e.errorCode(),
                .statusCode = e.statusCode(),
                .failureData = e.data(),
                .networkUnavailable = e.networkUnavailable()};
    }
}

// Uses EXPECT rather than ASSERT so that one run reports every field that differs and the calling
// loop still reaches its later cases.
void expectOutcome(const Outcome& actual, const Outcome& expected) {
    EXPECT_EQ(actual.data, expected.data);
    EXPECT_EQ(actual.message, expected.message);
    EXPECT_EQ(actual.errorCode, expected.errorCode);
    EXPECT_EQ(actual.statusCode, expected.statusCode);
    EXPECT_EQ(actual.failureData, expected.failureData);
    EXPECT_EQ(actual.networkUnavailable, expected.networkUnavailable);
}

// One row: the answer to script and what the caller must see. The script leaves its path blank,
// since the loop fills in the same one for each row.
struct EnvelopeCase {
    const char* name;
    Script script;
    Outcome expected;
};

// Sends the same GET for each row and compares the whole outcome. A code inside the envelope
// replaces the HTTP status when it is a usable failure status: 409 in an HTTP 200 yields 409. With
// 700, 201, 409.0 or the text "200" the status stays at HTTP's 200, yet the call still fails,
// because none of them is the integer 200.
TEST_F(UserApiTest, UnwrapsTheEnvelopeAndMapsEveryFailure) {
    // Sits exactly on the limit: 500 characters are shown unchanged, and the row that appends one
    // more expects the generic text.
    const QString longest(500, QLatin1Char('x'));
    const Json conflictData = {{"v", 2}};
    // A field a row leaves out keeps the default of Outcome and is still compared, so a row
    // without errorCode asserts that there is none. That is how the last two rows require a
    // failure without a status when the body is no envelope, and how the 503 page must leave
    // networkUnavailable false, since an answer did arrive.
    const QList<EnvelopeCase> cases = {
        {"success returns data", {.envelope = Envelope{.data = Json{{"id", 7}}}}, {.data = Json{{"id", 7}}}},
        {"success with null data", {.envelope = Envelope{}}, {.data = Json()}},
        {"HTTP 200 carrying 409",
         {.envelope = Envelope{.code = 409, .message = "版本冲突", .data = conflictData, .errorCode = "GOAL_CONFLICT"}},
         {.message = "版本冲突", .errorCode = "GOAL_CONFLICT", .statusCode = 409, .failureData = conflictData}},
        {"code 200 as text", {.envelope = Envelope{.code = "200"}}, {.message = "success", .statusCode = 200}},
        {"code 409.0 is not an integer",
         {.envelope = Envelope{.code = 409.0, .message = "x"}},
         {.message = "x", .statusCode = 200}},
        {"code 700 keeps the HTTP status",
         {.envelope = Envelope{.code = 700, .message = "x"}},
         {.message = "x", .statusCode = 200}},
        {"code 201 keeps the HTTP status",
         {.envelope = Envelope{.code = 201, .message = "x"}},
         {.message = "x", .statusCode = 200}},
        {"numeric error code as text",
         {.envelope = Envelope{.code = 400, .message = "x", .errorCode = 12}},
         {.message = "x", .errorCode = "12", .statusCode = 400}},
        {"HTML from a proxy",
         {.status = 503, .body = "<html><body>Service Unavailable</body></html>", .contentType = "text/html"},
         {.message = "", .errorCode = "NETWORK_UNAVAILABLE", .statusCode = 503}},
        {"HTTP 404 envelope",
         {.status = 404,
          .envelope = Envelope{.code = 404, .message = "不存在", .data = conflictData, .errorCode = "NOT_FOUND"}},
         {.message = "不存在", .errorCode = "NOT_FOUND", .statusCode = 404, .failureData = conflictData}},
        {"500-character message is shown",
         {.envelope = Envelope{.code = 400, .message = json::toStd(longest)}},
         {.message = longest, .statusCode = 400}},
        {"501-character message is hidden",
         {.envelope = Envelope{.code = 400, .message = json::toStd(longest + "x")}},
         {.message = kGeneric, .statusCode = 400}},
        {"empty message", {.envelope = Envelope{.code = 400, .message = ""}}, {.message = kGeneric, .statusCode = 400}},
        {"message not text",
         {.envelope = Envelope{.code = 400, .message = 5}},
         {.message = kGeneric, .statusCode = 400}},
        {"exception name",
         {.envelope = Envelope{.code = 400, .message = "NullPointerException: boom"}},
         {.message = kGeneric, .statusCode = 400}},
        {"markup",
         {.envelope = Envelope{.code = 400, .message = "bad <b>x</b>"}},
         {.message = kGeneric, .statusCode = 400}},
        {"stack line",
         {.envelope = Envelope{.code = 400, .message = "failed AT Com.example(Main.java:3)"}},
         {.message = kGeneric, .statusCode = 400}},
        {"array body", {.body = "[1,2]", .contentType = "application/json"}, {.message = "服务器响应格式不正确"}},
        {"text body", {.body = "ok", .contentType = "text/plain"}, {.message = "服务器响应格式不正确"}},
    };
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row scripts the same path, so the service has to start over or an earlier answer
        // could be served to a later row.
        service().reset();
        // Copied because the table is const and the path still has to be filled in.
        Script script = c.script;
        script.path = "/api/goals";
        service().script(script);
        Outcome expected = c.expected;
        // Matches only the row with the HTML page from a proxy, the one row whose HTTP status is
        // 503.
        if (c.script.status == 503) {
            // The explanation text belongs to the diagnostics; only its presence matters here.
            Outcome actual = outcomeOf(api.get(QStringLiteral("/goals")));
            EXPECT_FALSE(actual.message.isEmpty());
            // Taking over the actual text makes the message comparison hold by construction, which
            // leaves expectOutcome to check the other five fields.
            expected.message = actual.message;
            expectOutcome(actual, expected);
        } else {
            expectOutcome(outcomeOf(api.get(QStringLiteral("/goals"))), expected);
        }
    }
}

// A caller that reads nothing of a successful answer gets it without its
// "data"; every other answer comes out as it does for a caller that reads it.
TEST_F(UserApiTest, AnUnreadAnswerLosesItsDataOnlyWhenItSucceeded) {
    Json page = Json::array();
    for (int id = 0; id < 50; ++id) {
        page.push_back(Json{{"id", id}, {"title", "第" + std::to_string(id) + "条"}, {"tags", Json::array({"a", "b"})}});
    }
    const Json conflictData = {{"v", 2}};
    // With dataSkipped set, the unread call must succeed with null data; without it, the unread
    // call must match the ordinary one in every field.
    struct UnreadCase {
        const char* name;
        Script script;
        bool dataSkipped;
    };
    // Text data stays false although the call succeeds: only the object and array payloads are
    // dropped. The truncated body begins with a success code, so it shows that skipping the data
    // must not hide JSON that never closes.
    const QList<UnreadCase> cases = {
        {"success with a page of records", {.envelope = Envelope{.data = Json{{"items", page}}}}, true},
        {"success with an array", {.envelope = Envelope{.data = page}}, true},
        {"success with text data", {.envelope = Envelope{.data = "made"}}, false},
        {"refusal carried in a 200",
         {.envelope = Envelope{.code = 409, .message = "版本冲突", .data = conflictData, .errorCode = "GOAL_CONFLICT"}},
         false},
        {"HTTP 404 envelope",
         {.status = 404,
          .envelope = Envelope{.code = 404, .message = "不存在", .data = conflictData, .errorCode = "NOT_FOUND"}},
         false},
        {"code 200 as text", {.envelope = Envelope{.code = "200", .data = conflictData}}, false},
        {"broken JSON after a success code",
         {.body = R"({"code":200,"message":"success","data":{"items":[1,)", .contentType = "application/json"},
         false},
        {"array body", {.body = "[1,2]", .contentType = "application/json"}, false},
    };
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        Script script = c.script;
        script.method = "POST";
        script.path = "/api/imports";
        service().script(script);
        // The same script answers both requests. This first, ordinary call is the reference for
        // the second, so the rows need no expected outcome of their own.
        const Outcome whole = outcomeOf(api.request(QStringLiteral("POST"), QStringLiteral("/imports")));
        const Outcome unread =
            outcomeOf(api.request(QStringLiteral("POST"), QStringLiteral("/imports"), {.dataUnread = true}));
        if (c.dataSkipped) {
            // Has to be an ASSERT, because the next line dereferences the optional.
            ASSERT_TRUE(whole.data);
            EXPECT_EQ(*whole.data, c.script.envelope->data);
            // Json() is null, and an empty optional would not equal it, so this also proves that
            // the unread call counted as a success.
            EXPECT_EQ(unread.data, Json());
            EXPECT_TRUE(unread.message.isEmpty());
        } else {
            expectOutcome(unread, whole);
        }
    }
}

// Reads the exception directly because outcomeOf drops the second line, which is the subject here.
// Only the start of that line is compared, as what follows the dot changes with each request.
TEST_F(UserApiTest, FailedEnvelopeMessageCarriesTheDiagnosticReference) {
    service().script(
        {.path = "/api/goals", .envelope = Envelope{.code = 409, .message = "版本冲突", .errorCode = "GOAL_CONFLICT"}});
    auto client = chain();
    try {
        await(UserApi(client->client, QStringLiteral("u1")).get(QStringLiteral("/goals")));
        // Without this the test would pass when the call succeeds and nothing is thrown.
        FAIL() << "no failure";
    } catch (const UserApiException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("版本冲突\n[GOAL_CONFLICT \u00B7 ")))
            << e.message().toStdString();
    }
}

TEST_F(UserApiTest, SignedOutUsersAreRefusedWithoutTraffic) {
    auto client = chain();
    // A null user id and the literal "guest" both count as signed out.
    for (const QString user : {QString(), QStringLiteral("guest")}) {
        const UserApi api(client->client, user);
        // Wrapped in functions so that each call starts inside its own trace. They capture api by
        // reference and must not outlive this round of the loop.
        const std::vector<std::pair<const char*, std::function<QCoro::Task<Json>()>>> calls = {
            {"get", [&] { return api.get(QStringLiteral("/goals")); }},
            {"post", [&] { return api.post(QStringLiteral("/goals"), Json::object()); }},
            {"put", [&] { return api.put(QStringLiteral("/goals/1"), Json::object()); }},
            {"delete", [&] { return api.deleteRequest(QStringLiteral("/goals/1")); }},
        };
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(name) + " as '" + user.toStdString() + "'");
            const Outcome outcome = outcomeOf(call());
            // Only the message is named, so the refusal must carry no error code and no status,
            // and must not pass for a network failure.
            expectOutcome(outcome, {.message = "请先登录"});
        }
    }
    EXPECT_TRUE(service().requests().isEmpty());
    // The refusal comes before the client's chain as well: not even a request that was later
    // dropped may show up here.
    EXPECT_TRUE(client->seen->seen.empty());
}

// Runs the four methods against a 503, an answer that might invite a retry. One request at the
// service and one in the chain show that neither side repeated it, reads included.
TEST_F(UserApiTest, TagsTheUserAndNeverRepeatsAFailedRequest) {
    for (const QString method :
         {QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("DELETE")}) {
        SCOPED_TRACE(method.toStdString());
        service().reset();
        service().script({.method = method,
                          .path = "/api/goals",
                          .status = 503,
                          .envelope = Envelope{.code = 503, .message = "忙"}});
        // Built anew for each method so that its list of seen requests starts empty and index 0
        // below is this round's request.
        auto client = chain();
        const Outcome outcome =
            outcomeOf(UserApi(client->client, QStringLiteral("u1")).request(method, QStringLiteral("/goals")));
        EXPECT_EQ(outcome.statusCode, 503);
        EXPECT_EQ(service().requests(method, "/api/goals").size(), 1);
        ASSERT_EQ(client->seen->seen.size(), 1u);
        EXPECT_EQ(client->seen->seen[0].extra.value(requestExtra::expectedUserId).toString(), QStringLiteral("u1"));
    }
}

TEST_F(UserApiTest, ReadsAreBoundedAndTheBodyIsSent) {
    service().script({.method = "POST", .path = "/api/goals", .envelope = Envelope{.data = "made"}});
    service().script({.path = "/api/goals?page=2", .envelope = Envelope{.data = "page two"}});
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    EXPECT_EQ(await(api.post(QStringLiteral("/goals"), Json{{"title", "跑步"}})), Json("made"));
    // The query parameters become part of the address, which is why the script above names
    // /api/goals?page=2.
    EXPECT_EQ(await(api.get(QStringLiteral("/goals"), {{"page", "2"}})), Json("page two"));
    EXPECT_EQ(service().requests("POST", "/api/goals").at(0).json(), (Json{{"title", "跑步"}}));
    ASSERT_EQ(client->seen->seen.size(), 2u);
    // The POST was awaited first, so the read is the second entry; the size check above keeps the
    // index valid.
    const HttpRequestOptions& read = client->seen->seen[1];
    EXPECT_EQ(read.receiveTimeout, HttpTimeout(kCachedReadTimeout));
    EXPECT_EQ(read.sendTimeout, HttpTimeout(kCachedReadTimeout));
}

// With a client limit of 1 second and answers delayed by 2, only a request granted a longer wait
// can succeed. The edits path returns "saved", while its sibling under the same prefix runs into
// the limit.
TEST_F(UserApiTest, MemoryEditsWaitLongerThanTheClientTimeout) {
    HttpBaseOptions base;
    base.receiveTimeout = std::chrono::seconds(1);
    auto client = chain(base);
    const UserApi api(client->client, QStringLiteral("u1"));
    for (const char* path : {"/api/me/memory/edits", "/api/me/memory/other"}) {
        service().script({.method = "POST", .path = path, .envelope = Envelope{.data = "saved"}, .delayMs = 2000});
    }
    EXPECT_EQ(await(api.post(QStringLiteral("/me/memory/edits"), Json::object())), Json("saved"));
    const Outcome other = outcomeOf(api.post(QStringLiteral("/me/memory/other"), Json::object()));
    EXPECT_EQ(other.errorCode, QStringLiteral("NETWORK_UNAVAILABLE"));
    // No status, because the wait ended before any answer came; this differs from the 503 page,
    // which has the same error code but keeps its status.
    EXPECT_EQ(other.statusCode, std::nullopt);
    EXPECT_TRUE(other.networkUnavailable);
}

TEST_F(UserApiTest, NoAnswerIsANetworkFailure) {
    // Leaves the test service aside and aims at port 1 of the loopback address, where no listener
    // is expected, so the connection itself fails.
    auto client = std::make_unique<ServiceChain>(QStringLiteral("https://127.0.0.1:1/api"));
    const Outcome outcome = outcomeOf(UserApi(client->client, QStringLiteral("u1")).get(QStringLiteral("/goals")));
    EXPECT_EQ(outcome.errorCode, QStringLiteral("NETWORK_UNAVAILABLE"));
    EXPECT_EQ(outcome.statusCode, std::nullopt);
    EXPECT_TRUE(outcome.networkUnavailable);
    EXPECT_FALSE(outcome.message.isEmpty());
    // A failure without an answer also switches the shared availability state to offline.
    EXPECT_FALSE(client->availability->value());
}

TEST_F(UserApiTest, BoundedReadStopsAtItsDeadline) {
    // The answer has begun (its head and some of its body) but not ended
    // when the deadline passes: no phase is past its own timeout, the whole
    // answer is past the deadline. The deadline runs on a clock the test moves.
    service().script({.path = "/api/slow", .envelope = Envelope{.data = "late"}, .stallAfterBytes = 5, .stallMs = 60000});
    auto client = chain();
    auto timers = std::make_shared<ManualTimers>();
    // Started but not awaited, so the test can move the clock while the read is in flight. The
    // deadline counts on the timers passed last, not on real time.
    auto reading = startTask(cachedGet(client->client, QStringLiteral("/slow"), {}, {}, {}, kCachedReadTimeout, timers));
    // The clock may only move once the service holds the request; otherwise the deadline could
    // pass before any answer had begun.
    ASSERT_TRUE(spinUntil([&] { return !service().requests("GET", "/api/slow").isEmpty(); }));
    // Stops one millisecond short; the later step of one millisecond then lands exactly on the
    // deadline.
    timers->advance(kCachedReadTimeout - std::chrono::milliseconds(1));
    // Gives a timer that fired too early the chance to end the read, without which the next check
    // would prove nothing.
    runPendingEvents();
    EXPECT_FALSE(reading.done()) << "not before its deadline";
    timers->advance(std::chrono::milliseconds(1));
    finish(reading);
    ASSERT_TRUE(reading.error()) << "the read finished";
    try {
        std::rethrow_exception(reading.error());
    } catch (const HttpClientException& failure) {
        // The deadline is reported as a receive timeout and not as a cancellation, although it
        // works by cancelling the request's token, as the last check shows.
        EXPECT_EQ(failure.kind(), HttpFailureKind::receiveTimeout);
        EXPECT_EQ(failure.message(), kCachedReadDeadlineMessage);
        const auto event = recordedDiagnostic(failure.requestOptions());
        ASSERT_TRUE(event.has_value());
        EXPECT_TRUE(event->failed());
    }
    EXPECT_FALSE(client->availability->value());
    ASSERT_EQ(client->seen->seen.size(), 1u);
    EXPECT_EQ(client->seen->seen[0].cancelToken->reason(), kCachedReadDeadlineReason);
}

TEST_F(UserApiTest, BoundedReadFollowsTheCallersCancellation) {
    service().script({.path = "/api/slow", .envelope = Envelope{.data = "late"}, .delayMs = 3000});
    auto client = chain();
    auto caller = std::make_shared<CancelToken>();
    // Passes the caller's token and leaves the deadline and timers at their defaults.
    auto reading = startTask(cachedGet(client->client, QStringLiteral("/slow"), {}, {}, caller));
    ASSERT_TRUE(spinUntil([&] { return !service().requests("GET", "/api/slow").isEmpty(); }));
    // Cancels well inside the 3 seconds the answer is held back, so the read can end only through
    // the token.
    caller->cancel(QStringLiteral("LEFT_PAGE"));
    finish(reading);
    ASSERT_TRUE(reading.error()) << "the read finished";
    try {
        std::rethrow_exception(reading.error());
    } catch (const HttpClientException& failure) {
        EXPECT_EQ(failure.kind(), HttpFailureKind::cancel);
    }
    ASSERT_EQ(client->seen->seen.size(), 1u);
    // The caller's own reason must reach the request; the deadline has a different one, which
    // keeps the two endings apart.
    EXPECT_EQ(client->seen->seen[0].cancelToken->reason(), QStringLiteral("LEFT_PAGE"));
}

}  // namespace
}  // namespace verdane::test
