#include "core/diagnostics/diagnostic_store.h"

#include "tests/support/diagnostic_store_fixture.h"

namespace verdane::test {
namespace {

class ConnectionHelpTest : public DiagnosticStoreFixture {
protected:
    std::unique_ptr<DiagnosticStore> store = initializedStore();

    NetworkDiagnostic failure(QString code = QStringLiteral("NET_DNS_FAILED")) const {
        NetworkDiagnostic failed = event(now, std::move(code));
        failed.cause = QStringLiteral("dns");
        return failed;
    }

    void failAfter(int seconds) {
        now = now.addSecs(seconds);
        store->add(failure());
    }
};

TEST_F(ConnectionHelpTest, ThreeRecentTransportFailuresOfferHelp) {
    failAfter(0);
    failAfter(10);
    EXPECT_FALSE(store->shouldOfferConnectionHelp());
    EXPECT_FALSE(store->connectionHelpRemaining().has_value());
    failAfter(10);
    EXPECT_TRUE(store->shouldOfferConnectionHelp());
    failAfter(10);  // a fourth keeps the three newest
    EXPECT_TRUE(store->shouldOfferConnectionHelp());
    EXPECT_EQ(store->connectionHelpRemaining(), std::chrono::seconds(280));
}

TEST_F(ConnectionHelpTest, RemainingTimeFollowsTheOldestYoungFailure) {
    const QDateTime start = now;
    failAfter(0);    // counted 200 s before the check
    failAfter(100);  // 100 s before
    failAfter(90);   // 10 s before
    now = start.addSecs(200);
    EXPECT_EQ(store->connectionHelpRemaining(), std::chrono::seconds(100));
    now = now.addSecs(100);
    EXPECT_FALSE(store->connectionHelpRemaining().has_value());
    EXPECT_FALSE(store->shouldOfferConnectionHelp());
}

TEST_F(ConnectionHelpTest, AnsweredRequestsResetTheCount) {
    const std::vector<std::pair<const char*, std::optional<int>>> resets{{"OK", std::nullopt}, {"HTTP_ERROR", 500}};
    for (const auto& [code, status] : resets) {
        SCOPED_TRACE(code);
        NetworkDiagnostic answered = event(now, QString::fromLatin1(code));
        answered.status = status;
        failAfter(1);
        failAfter(1);
        failAfter(1);
        ASSERT_TRUE(store->shouldOfferConnectionHelp());
        store->add(answered);
        EXPECT_FALSE(store->shouldOfferConnectionHelp());
        failAfter(1);
        failAfter(1);
        EXPECT_FALSE(store->shouldOfferConnectionHelp());
        store->add(answered);
    }
}

TEST_F(ConnectionHelpTest, IgnoresEventsThatSayNothingAboutTheConnection) {
    const std::vector<std::pair<const char*, std::function<void(NetworkDiagnostic&)>>> ignored{
        {"connection check ping", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/diagnostics/ping"); }},
        {"logout", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/auth/sessions/logout"); }},
        {"logout everywhere", [](NetworkDiagnostic& e) { e.route = QStringLiteral("/api/auth/sessions/logout-all"); }},
        {"outside the API", [](NetworkDiagnostic& e) { e.route = QStringLiteral("<other>"); }},
        {"cancelled", [](NetworkDiagnostic& e) { e.code = QStringLiteral("REQUEST_CANCELLED"); }},
        {"decided locally", [](NetworkDiagnostic& e) { e.responseSource = QStringLiteral("local"); }},
        {"OPTIONS", [](NetworkDiagnostic& e) { e.method = QStringLiteral("OPTIONS"); }},
        {"not a transport failure", [](NetworkDiagnostic& e) { e.code = QStringLiteral("NET_UNKNOWN"); }},
    };
    for (const auto& [name, change] : ignored) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 3; ++i) {
            NetworkDiagnostic event = failure();
            change(event);
            store->add(event);
        }
        EXPECT_FALSE(store->shouldOfferConnectionHelp());
    }
    // None of them reset the count either: two earlier failures and one more make three.
    failAfter(1);
    failAfter(1);
    NetworkDiagnostic cancelled = failure(QStringLiteral("REQUEST_CANCELLED"));
    store->add(cancelled);
    failAfter(1);
    EXPECT_TRUE(store->shouldOfferConnectionHelp());
}

TEST_F(ConnectionHelpTest, TheSameEventCountsOnceButIsStoredTwice) {
    const NetworkDiagnostic repeated = failure(QStringLiteral("NET_CONNECT_TIMEOUT"));
    store->add(repeated);
    store->add(repeated);
    failAfter(1);
    EXPECT_FALSE(store->shouldOfferConnectionHelp());
    EXPECT_EQ(store->events().size(), 3);
}

}  // namespace
}  // namespace verdane::test
