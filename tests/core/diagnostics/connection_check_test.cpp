// The connection check against the local test service and against a closed
// port: one event per step, in order, each also in the store.
#include "core/network/diagnostics/connection_check.h"

#include "core/diagnostics/diagnostic_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// A loopback port that had no listener a moment ago.
int closedPort() {
    // Listening without a port number lets the system choose a free one. The number is read before
    // close(), since a server that no longer listens reports 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const int port = server.serverPort();
    server.close();
    return port;
}

class ConnectionCheckTest : public TestServiceTest {
protected:
    // The base set-up comes first, because the store's options ask service() for its address.
    void SetUp() override {
        TestServiceTest::SetUp();
        store = std::make_shared<DiagnosticStore>(DiagnosticStoreOptions{
            .apiBaseAddress = service().baseUrl() + "/api", .supportFolder = [this] { return support.path(); }});
        await(store->initialize());
    }

    ConnectionCheckOptions optionsFor(int port) {
        // A literal loopback address needs no name server, so the DNS step can pass even when
        // nothing listens on the port.
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), port};
        return ConnectionCheckOptions{.config = ApiConfig(origin, origin)};
    }

    // Joins method and code, as in "TCP OK"; the steps before the request put their own name into
    // the method field.
    static QStringList stepsOf(const QList<NetworkDiagnostic>& events) {
        QStringList steps;
        for (const NetworkDiagnostic& event : events) {
            steps << event.method + QLatin1Char(' ') + event.code;
        }
        return steps;
    }

    // An id the store doesn't hold gives false, as the optional is tested before it is read.
    bool stored(const NetworkDiagnostic& event) {
        const std::optional<NetworkDiagnostic> kept = store->findById(event.id);
        return kept && kept->code == event.code && kept->method == event.method;
    }

    // Declared before the store, so it is destroyed after it and the folder outlasts the fixture's
    // hold on the store.
    QTemporaryDir support;
    std::shared_ptr<DiagnosticStore> store;
};

TEST_F(ConnectionCheckTest, PassesEveryStepAgainstTheServiceWithoutCredentials) {
    ConnectionCheck check(store, optionsFor(service().port()));
    const QList<NetworkDiagnostic> results = await(check.run());
    EXPECT_EQ(stepsOf(results), (QStringList{"DNS OK", "TCP OK", "GET OK"}));
    for (const NetworkDiagnostic& event : results) {
        // The DNS and TCP events carry the ping's route too, although they send no request.
        EXPECT_EQ(event.route, QStringLiteral("/api/diagnostics/ping"));
        EXPECT_TRUE(stored(event)) << event.method.toStdString();
    }
    // Stops the test when the count is wrong, since the lines below index the third event.
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[2].status, 200);
    EXPECT_EQ(results[2].responseSource, QStringLiteral("backend"));

    const QList<RecordedRequest> pings = service().requests("GET", "/api/diagnostics/ping");
    ASSERT_EQ(pings.size(), 1);
    EXPECT_FALSE(pings[0].hasHeader("authorization"));
    EXPECT_EQ(pings[0].header("accept"), QByteArray("application/json"));
    // The event's id is what went out in the request header, which ties a stored event to the
    // request the service saw.
    EXPECT_EQ(QString::fromLatin1(pings[0].header("x-client-request-id")), results[2].id);
    // None of the check's events counts towards the connection-help offer.
    EXPECT_FALSE(store->shouldOfferConnectionHelp());
}

TEST_F(ConnectionCheckTest, ReportsAClockDifferenceBeyondFiveMinutes) {
    struct Case {
        qint64 serviceOffsetMs;
        QStringList steps;
    };
    // Ten minutes ahead, ten minutes behind and four minutes ahead: the difference counts in both
    // directions, and 240000 ms stays under the limit of 300000 ms.
    for (const Case& c : {Case{600000, {"DNS OK", "TCP OK", "GET OK", "GET CLOCK_DIFFERENCE"}},
                          Case{-600000, {"DNS OK", "TCP OK", "GET OK", "GET CLOCK_DIFFERENCE"}},
                          Case{240000, {"DNS OK", "TCP OK", "GET OK"}}}) {
        SCOPED_TRACE(c.serviceOffsetMs);
        service().setState("diagnostics", Json{{"clockOffsetMs", c.serviceOffsetMs}});
        ConnectionCheck check(store, optionsFor(service().port()));
        const QList<NetworkDiagnostic> results = await(check.run());
        EXPECT_EQ(stepsOf(results), c.steps);
        if (results.size() == 4) {
            // The clock event comes from the ping's answer and so shares its server id, but it has
            // an id of its own so that the store can find both.
            EXPECT_EQ(results[3].serverId, results[2].serverId);
            EXPECT_NE(results[3].id, results[2].id);
            EXPECT_TRUE(stored(results[3]));
        }
    }
}

// A refused TCP step doesn't end the check: the GET is still tried and gets its own event.
TEST_F(ConnectionCheckTest, RecordsEveryFailedStepAgainstAClosedPort) {
    ConnectionCheck check(store, optionsFor(closedPort()));
    const QList<NetworkDiagnostic> results = await(check.run());
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].method + " " + results[0].code, QStringLiteral("DNS OK"));
    EXPECT_EQ(results[1].method, QStringLiteral("TCP"));
    EXPECT_EQ(results[1].code, QStringLiteral("NET_CONNECTION_REFUSED"));
    EXPECT_EQ(results[1].cause, QStringLiteral("socket"));
    EXPECT_EQ(results[1].responseSource, QStringLiteral("none"));
    EXPECT_EQ(results[2].method, QStringLiteral("GET"));
    // The exact code of the GET is left open; what matters is that it failed and has no status,
    // because no answer arrived.
    EXPECT_TRUE(results[2].failed());
    EXPECT_EQ(results[2].status, std::nullopt);
    for (const NetworkDiagnostic& event : results) {
        EXPECT_TRUE(stored(event)) << event.method.toStdString();
    }
}

TEST_F(ConnectionCheckTest, AnUnreadablePingAnswerIsRecordedAsInvalidUnderThePingsId) {
    struct Case {
        const char* name;
        Script script;
        QString code;
        int status;
    };
    const QList<Case> cases = {
        {"no server time",
         {.path = "/api/diagnostics/ping", .envelope = Envelope{.data = Json::object()}},
         "NET_RESPONSE_INVALID",
         200},
        {"server time as text",
         {.path = "/api/diagnostics/ping", .envelope = Envelope{.data = Json{{"serverTime", "1"}}}},
         "NET_RESPONSE_INVALID",
         200},
        {"not JSON",
         {.path = "/api/diagnostics/ping", .body = "<html/>", .contentType = "text/html"},
         "NET_RESPONSE_INVALID",
         200},
        {"no ping on this service", {.path = "/api/diagnostics/ping", .status = 404, .body = "{}"}, "HTTP_ERROR", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous round, so that its script doesn't answer this ping and the first
        // recorded request below belongs to this case.
        service().reset();
        service().script(c.script);
        ConnectionCheck check(store, optionsFor(service().port()));
        const QList<NetworkDiagnostic> results = await(check.run());
        ASSERT_EQ(results.size(), 3);
        const NetworkDiagnostic& ping = results[2];
        EXPECT_EQ(ping.code, c.code);
        // An unreadable body keeps its status of 200, as the exchange itself worked; a 404 is
        // reported by its status instead, even though its body is valid JSON.
        EXPECT_EQ(ping.status, c.status);
        // value(0) gives an empty record when no ping arrived, so that case fails the comparison
        // instead of reading past the list.
        EXPECT_EQ(QString::fromLatin1(
                      service().requests("GET", "/api/diagnostics/ping").value(0).header("x-client-request-id")),
                  ping.id);
        if (c.code == QLatin1String("NET_RESPONSE_INVALID")) {
            EXPECT_EQ(ping.cause, QStringLiteral("format"));
        }
    }
}

TEST_F(ConnectionCheckTest, ASecondRunWhileOneIsInProgressReturnsNothing) {
    ConnectionCheck check(store, optionsFor(service().port()));
    // Not awaited yet: the run is under way as soon as it is called, which the next check relies
    // on.
    auto first = check.run();
    EXPECT_TRUE(check.isRunning());
    // Taken after the first run has started, so events it has already stored are not put down to
    // the refused one.
    const int before = int(store->events().size());
    EXPECT_TRUE(await(check.run()).isEmpty());
    EXPECT_EQ(int(store->events().size()), before);
    // The refused call must not disturb the first run, which still delivers its three events and
    // then clears the running flag.
    EXPECT_EQ(await(std::move(first)).size(), 3);
    EXPECT_FALSE(check.isRunning());
}

}  // namespace
}  // namespace verdane::test
