// The change feed client against the test service's feed: the cursor chain,
// what it reports, the answers it refuses and how long it waits after each.
#include "core/network/api/api_client_providers.h"
#include "features/foreground_sync/domain/sync_poll_delay.h"
#include "features/foreground_sync/infrastructure/foreground_sync_client.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"
#include "tests/support/signed_in_service.h"
#include "core/network/http/platform_client.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace verdane::test {
namespace {

// Runs the client against the signed-in test service, with timers the tests move by hand. Back-off
// waits of minutes therefore pass at once, and the exact delay the client asked for can be read
// from the pending timers.
class ForegroundSyncClientTest : public SignedInServiceTest {
protected:
    // The base set-up comes first, because the next line already talks to the service. The wait
    // setting is in place before a client can poll.
    void SetUp() override {
        SignedInServiceTest::SetUp();
        service().setState("sync_settings", Json{{"waitMs", 3000}});
        signIn("u1");
    }

    // The client gets whichever timers the fixture holds at this moment, so a test that wants
    // fresh ones must replace them before this call. The callback writes into the fixture's
    // reports, so the client must not outlive the fixture.
    std::unique_ptr<ForegroundSyncClient> makeClient(QString userId = QStringLiteral("u1")) {
        return std::make_unique<ForegroundSyncClient>(
            container().read(httpClientProvider), std::move(userId),
            [this](const SyncDomainSet& domains) { reports.push_back(domains); }, timers);
    }
    // Appends one change of `domains` to the user's feed.
    void appendChange(const std::string& userId, Json domains) {
        // Works on a copy of the log and writes it back whole. Each append moves the user's cursor
        // on by one, so after three changes the feed stands at \"3\".
        Json log = service().state("sync_changes");
        if (!log.is_object()) {
            log = Json::object();
        }
        log[userId].push_back(std::move(domains));
        service().setState("sync_changes", log);
    }
    // Keeps the order of arrival and leaves out requests outside the sync path, so that tests can
    // count and index polls alone.
    QList<RecordedRequest> feedRequests() {
        QList<RecordedRequest> feed;
        for (const RecordedRequest& request : service().requests()) {
            if (request.path.startsWith("/api/sync/")) {
                feed.push_back(request);
            }
        }
        return feed;
    }
    // Waits until the poll in flight has ended and armed its next timer.
    void waitForNextTimer() {
        // A timer that is already pending satisfies this at once, so callers first fire the old
        // one with advance. A failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(spinUntil([&] { return !timers->pendingDelays().empty(); }));
    }
    // The script serves a single request. After that the same path is answered by the service's
    // own feed again.
    void answerOnce(Script script) {
        script.times = 1;
        service().script(script);
    }

    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::vector<SyncDomainSet> reports;
};

// Resuming must have no effect at all for these users: the client is not running, no timer is
// armed and no request is sent.
TEST_F(ForegroundSyncClientTest, GuestsAndEmptyUsersNeverPoll) {
    for (const QString& userId : {QStringLiteral("guest"), QString()}) {
        auto client = makeClient(userId);
        client->resume();
        EXPECT_FALSE(client->running()) << userId.toStdString();
    }
    EXPECT_TRUE(timers->pendingDelays().empty());
    EXPECT_TRUE(feedRequests().isEmpty());
}

TEST_F(ForegroundSyncClientTest, FollowsTheCursorAndReportsKnownDomainsOnly) {
    // This change is made before the first poll, so it belongs to the starting position and must
    // not be reported.
    appendChange("u1", {"GOALS"});
    auto client = makeClient();
    client->resume();
    waitForNextTimer();
    EXPECT_EQ(client->cursor(), QStringLiteral("1"));
    EXPECT_TRUE(reports.empty()) << "the first answer tells where the feed stands, nothing changed";
    EXPECT_EQ(timers->pendingDelays(), std::vector{500ms});

    // Both changes fall between two polls and arrive as one answer. Their domains are merged into
    // one report, GOALS appears once and the unknown name is dropped, while the cursor goes from 1
    // to 3.
    appendChange("u1", {"ACTIONS", "GOALS"});
    appendChange("u1", {"SOMETHING_NEW", "COMMITMENTS"});
    timers->advance(500ms);
    waitForNextTimer();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (SyncDomainSet{"ACTIONS", "COMMITMENTS", "GOALS"}));
    EXPECT_EQ(client->cursor(), QStringLiteral("3"));

    appendChange("u1", {"ONLY_UNKNOWN"});
    timers->advance(500ms);
    waitForNextTimer();
    EXPECT_EQ(reports.size(), 1u) << "unknown names alone report nothing";
    EXPECT_EQ(client->cursor(), QStringLiteral("4")) << "but the cursor moves";

    const QList<RecordedRequest> feed = feedRequests();
    // The first request has no cursor and goes to the changes path. Later ones wait after the last
    // cursor received: 1, then 3. Cursor 4 has been stored but not yet sent.
    ASSERT_EQ(feed.size(), 3);
    EXPECT_EQ(feed[0].path, "/api/sync/changes");
    EXPECT_EQ(feed[0].query, "");
    EXPECT_EQ(feed[1].path, "/api/sync/wait");
    EXPECT_EQ(feed[1].query, "after=1");
    EXPECT_EQ(feed[2].query, "after=3");
    EXPECT_TRUE(feed[0].header("authorization").startsWith("Bearer "));
}

TEST_F(ForegroundSyncClientTest, RefusesMalformedAnswersAndKeepsItsCursor) {
    const Json good{{"cursor", "5"}, {"resetRequired", false}, {"changedDomains", Json::array()}};
    // Copies the good answer and replaces one key, so each case is refused for that one fault
    // alone.
    auto with = [&](const char* key, Json value) {
        Json data = good;
        data[key] = std::move(value);
        return data;
    };
    Json missingReset = good;
    missingReset.erase("resetRequired");
    // The line feed cases matter because a pattern ending in a dollar sign commonly also matches
    // just before a final line feed, which would let \"6\\n\" pass as a number.
    const std::vector<std::pair<const char*, Json>> cases{
        {"leading zero", with("cursor", "007")},
        {"empty cursor", with("cursor", "")},
        {"20 digits", with("cursor", "12345678901234567890")},
        {"numeric cursor", with("cursor", 7)},
        {"cursor ending in a line feed", with("cursor", "6\n")},
        {"cursor ending in CR LF", with("cursor", "6\r\n")},
        {"line feed inside the cursor", with("cursor", "6\n7")},
        {"missing resetRequired", missingReset},
        {"textual resetRequired", with("resetRequired", "false")},
        {"number among domains", with("changedDomains", Json::array({"GOALS", 3}))},
        {"data not an object", Json::array()},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        // New timers for each case, set before the client is made, keep the delays of the previous
        // client out of the comparison.
        timers = std::make_shared<ManualTimers>();
        // A good first answer puts the client at cursor 5, so the malformed one meets a cursor
        // that could be lost.
        answerOnce({.path = "/api/sync/changes", .envelope = Envelope{.data = good}});
        answerOnce({.path = "/api/sync/wait?after=5", .envelope = Envelope{.data = data}});
        auto client = makeClient();
        client->resume();
        waitForNextTimer();
        timers->advance(500ms);
        // Waits for exactly 2 s. A good answer would have armed 500 ms, so this delay shows that
        // the answer counted as a first failure.
        ASSERT_TRUE(spinUntil([&] { return timers->pendingDelays() == std::vector{2000ms}; }));
        EXPECT_EQ(client->failureCount(), 1);
        EXPECT_EQ(client->cursor(), QStringLiteral("5"));
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(ForegroundSyncClientTest, BacksOffAfterFailuresAndReportsEverythingOnceBack) {
    // The scripted cursor 0 fixes the path of the next poll, which the failing script below has to
    // match.
    answerOnce(
        {.path = "/api/sync/changes",
         .envelope = Envelope{.data = {{"cursor", "0"}, {"resetRequired", false}, {"changedDomains", Json::array()}}}});
    service().script({.path = "/api/sync/wait?after=0",
                      .times = 7,
                      .status = 503,
                      .envelope = Envelope{.code = 503, .message = "busy", .errorCode = "UNAVAILABLE"}});
    auto client = makeClient();
    client->resume();
    waitForNextTimer();
    std::chrono::milliseconds next = 500ms;
    // The wait doubles from 2 s and stops at 64 s. The seventh failure repeats 64 s, which shows
    // the limit, and also uses up the last scripted 503.
    for (const auto expected : {2s, 4s, 8s, 16s, 32s, 64s, 64s}) {
        timers->advance(next);
        ASSERT_TRUE(spinUntil([&] {
            return timers->pendingDelays() == std::vector<std::chrono::milliseconds>{expected};
        })) << "expected "
            << expected.count() << " s, pending "
            << (timers->pendingDelays().empty() ? -1 : timers->pendingDelays()[0].count()) << " requests "
            << feedRequests().size() << " failures " << client->failureCount();
        next = expected;
    }
    // Seven polls failed but the count stands at 6, where it stops. Two to the sixth power is the
    // 64 s limit.
    EXPECT_EQ(client->failureCount(), 6);

    appendChange("u1", {"GOALS"});
    timers->advance(next);
    ASSERT_TRUE(spinUntil([&] { return timers->pendingDelays() == std::vector{500ms}; }));
    EXPECT_EQ(client->failureCount(), 0);
    ASSERT_EQ(reports.size(), 1u);
    // Only GOALS changed, yet all known domains are reported. One good answer also returns the
    // count to 0 and the delay to 500 ms.
    EXPECT_EQ(reports[0], knownSyncDomains()) << "after failures the client may have missed changes";
}

TEST_F(ForegroundSyncClientTest, ServiceRefusalsSetTheirOwnWait) {
    struct Case {
        const char* name;
        int status;
        // When this is empty the answer carries no Retry-After header at all.
        std::optional<QByteArray> retryAfter;
        std::chrono::milliseconds wait;
    };
    // A Retry-After counts only when it is longer than the first back-off of 2 s, and at most up
    // to 300 s: 120 stays 120, 900 becomes 300, and 1 gives way to 2 s. Text that is not a number
    // is ignored. The 403, 404 and 405 answers have fixed waits instead.
    const std::vector<Case> cases{
        {"not found", 404, {}, 300s},
        {"method not allowed", 405, {}, 300s},
        {"unauthorized", 403, {}, 60s},
        {"retry-after larger", 503, "120", 120s},
        {"retry-after capped", 503, "900", 300s},
        {"retry-after smaller than the back-off", 503, "1", 2s},
        {"retry-after not a number", 503, "soon", 2s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timers = std::make_shared<ManualTimers>();
        Script script{.path = "/api/sync/changes",
                      .status = c.status,
                      .envelope = Envelope{.code = c.status, .message = "no", .errorCode = "REFUSED"}};
        if (c.retryAfter) {
            script.headers = {{"Retry-After", *c.retryAfter}};
        }
        answerOnce(script);
        // Each case uses a new client, so its refusal is a first failure and the back-off it
        // competes with is 2 s.
        auto client = makeClient();
        client->resume();
        ASSERT_TRUE(spinUntil([&] { return !timers->pendingDelays().empty(); }));
        EXPECT_EQ(timers->pendingDelays(), std::vector{c.wait});
    }
}

TEST_F(ForegroundSyncClientTest, PauseCancelsTheLongPollAndResumeStartsWithoutCursor) {
    auto client = makeClient();
    client->resume();
    waitForNextTimer();
    timers->advance(500ms);
    // Waits for the request and not for a timer, because the second poll stays open while the feed
    // has nothing after its cursor.
    ASSERT_TRUE(spinUntil([&] { return feedRequests().size() == 2; }));
    EXPECT_TRUE(timers->pendingDelays().empty()) << "the long poll is in flight";
    client->pause();
    // The change comes after the pause. A poll that was still alive would return with it and add a
    // report.
    appendChange("u1", {"GOALS"});
    // The cancelled poll ends quietly: no report, no timer.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(timers->pendingDelays().empty());

    client->resume();
    waitForNextTimer();
    const QList<RecordedRequest> feed = feedRequests();
    // The path shows that the old cursor was dropped. The answer then sets the cursor to 1, the
    // single change made during the pause.
    EXPECT_EQ(feed.last().path, "/api/sync/changes");
    EXPECT_EQ(client->cursor(), QStringLiteral("1"));
}

TEST_F(ForegroundSyncClientTest, WhileTheServiceCannotBeReachedItAsksAgainEveryFewSeconds) {
    // A port nothing listens on: every poll fails without reaching a service.
    QTcpServer vacant;
    ASSERT_TRUE(vacant.listen(QHostAddress::LocalHost));
    // The port must be read while the server still listens, since closing it resets the number.
    // Listening without a port lets the system pick a free one.
    const quint16 port = vacant.serverPort();
    vacant.close();
    HttpBaseOptions base;
    base.baseUrl = QStringLiteral("https://127.0.0.1:%1/api").arg(port);
    // Built by hand because makeClient would use the HTTP client of the running test service.
    auto client = std::make_unique<ForegroundSyncClient>(
        createPlatformClient(base), QStringLiteral("u1"), [this](const SyncDomainSet& d) { reports.push_back(d); },
        timers);
    client->resume();
    // Empty in the first round, as resume polls at once. Each later round fires the delay that the
    // round before it expected.
    std::optional<std::chrono::milliseconds> next;
    // Unlike the doubling after a 503, the wait stays at 3 s from the second failure on, however
    // many follow.
    for (const auto expected : {2s, 3s, 3s, 3s, 3s, 3s, 3s, 3s}) {
        if (next) {
            timers->advance(*next);
        }
        ASSERT_TRUE(spinUntil([&] {
            return timers->pendingDelays() == std::vector<std::chrono::milliseconds>{expected};
        })) << "expected " << expected.count() << " s after " << client->failureCount() << " failures";
        next = expected;
    }
    EXPECT_TRUE(reports.empty());
}

TEST(SyncPollDelayTest, FailureCountsBeyondSixStayAtSixtyFourSeconds) {
    // Nine failures give the same wait as six, so a larger count cannot push the delay past the
    // limit.
    EXPECT_EQ(syncPollDelayAfterFailure(9, std::nullopt, std::nullopt), 64s);
    // The 60 s wait for a 401 holds although the service asked for only 30 s.
    EXPECT_EQ(syncPollDelayAfterFailure(1, 401, QStringLiteral("30")), 60s);
}

}  // namespace
}  // namespace verdane::test
