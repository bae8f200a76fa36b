#include "core/diagnostics/diagnostic_store.h"

#include "tests/support/diagnostic_store_fixture.h"
#include <QTimeZone>

namespace verdane::test {
namespace {

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

const std::vector<std::string> kHeaderKeys{
    "schemaVersion",      "exportedAt",    "timezoneOffsetMinutes", "environment", "persistentLogAvailable",
    "damagedPreviousLog", "maximumEvents", "retentionDays",         "privacy"};

class DiagnosticReportTest : public DiagnosticStoreFixture {
protected:
    void SetUp() override { now = QDateTime(QDate(2026, 12, 15), QTime(11, 0), QTimeZone(-(5 * 3600 + 30 * 60 + 30))); }
};

TEST_F(DiagnosticReportTest, FullReportListsEverythingOldestFirst) {
    auto store = initializedStore();
    const NetworkDiagnostic older = event(now.addSecs(-20), QStringLiteral("NET_DNS_FAILED"));
    const NetworkDiagnostic newer = event(now.addSecs(-10));
    store->add(newer);
    store->add(older);
    store->add(event(now.addDays(-8)));

    const QString text = store->exportReport();
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\n  \"schemaVersion\": 1,\n")));
    const Json report = Json::parse(text.toStdString());
    std::vector<std::string> keys = kHeaderKeys;
    keys.push_back("events");
    EXPECT_EQ(keysOf(report), keys);
    EXPECT_EQ(report["exportedAt"], "2026-12-15T16:30:30.000Z");
    EXPECT_EQ(report["timezoneOffsetMinutes"], -330);  // -330.5 truncated toward zero
    EXPECT_EQ(report["environment"]["api"], "https://api.example.com/api");
    EXPECT_EQ(report["environment"]["buildMode"], "release");
    EXPECT_EQ(keysOf(report["environment"]).front(), "platform");
    EXPECT_EQ(report["persistentLogAvailable"], true);
    EXPECT_EQ(report["damagedPreviousLog"], false);
    EXPECT_EQ(report["maximumEvents"], 400);
    EXPECT_EQ(report["retentionDays"], 7);
    EXPECT_EQ(report["privacy"],
              "No credentials, phone/email, content, raw exception, URL query, headers, device or account IDs. "
              "Export is user-initiated; no automatic upload.");
    ASSERT_EQ(report["events"].size(), 2u);
    EXPECT_EQ(report["events"][0]["id"], older.id.toStdString());
    EXPECT_EQ(report["events"][1]["id"], newer.id.toStdString());
}

TEST_F(DiagnosticReportTest, SingleErrorReports) {
    auto store = initializedStore();
    const NetworkDiagnostic failed = event(now, QStringLiteral("NET_RECEIVE_TIMEOUT"));
    const NetworkDiagnostic broken{.id = QStringLiteral("not-an-id"), .at = now, .code = QStringLiteral("NET_UNKNOWN")};

    struct Case {
        const char* name;
        NetworkDiagnostic event;
        bool available;
        bool retained;
        std::vector<std::string> tailKeys;
        bool detailsAvailable;
    };
    const std::vector<Case> cases{
        {"available", failed, true, false, {"reportKind", "eventDetailsAvailable", "events"}, true},
        {"details unavailable",
         failed,
         false,
         false,
         {"reportKind", "eventDetailsAvailable", "reference", "events"},
         false},
        {"refused by the sanitiser", broken, true, false, {"reportKind", "eventDetailsAvailable", "events"}, false},
        {"unavailable and refused", broken, false, false, {"reportKind", "eventDetailsAvailable", "events"}, false},
        {"kept with an offline operation",
         failed,
         true,
         true,
         {"reportKind", "reportSource", "retentionPolicy", "eventDetailsAvailable", "events"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json report = Json::parse(store->exportEvent(c.event, c.available, c.retained).toStdString());
        std::vector<std::string> keys = kHeaderKeys;
        keys.insert(keys.end(), c.tailKeys.begin(), c.tailKeys.end());
        EXPECT_EQ(keysOf(report), keys);
        EXPECT_EQ(report["reportKind"], "single-error");
        EXPECT_EQ(report["eventDetailsAvailable"], c.detailsAvailable);
        EXPECT_EQ(report["events"].size(), c.detailsAvailable ? 1u : 0u);
        if (c.detailsAvailable) {
            EXPECT_EQ(report["events"][0], c.event.toJson());
        }
        if (report.contains("reference")) {
            EXPECT_EQ(report["reference"],
                      (Json{{"id", c.event.id.toStdString()}, {"code", c.event.code.toStdString()}}));
        }
        if (c.retained) {
            EXPECT_EQ(report["maximumEvents"], 1);
            EXPECT_TRUE(report["retentionDays"].is_null());
            EXPECT_EQ(report["reportSource"], "offline-operation");
            EXPECT_EQ(report["retentionPolicy"],
                      "Kept with the pending record until it is resolved, edited or removed; no automatic upload.");
        } else {
            EXPECT_EQ(report["maximumEvents"], 400);
            EXPECT_EQ(report["retentionDays"], 7);
        }
    }
}

TEST_F(DiagnosticReportTest, SecretsSmuggledIntoEventFieldsNeverReachFileOrReports) {
    auto store = initializedStore();
    const QStringList secrets{QStringLiteral("eyJhbGciOiJIUzI1NiJ9"), QStringLiteral("hunter2"),
                              QStringLiteral("13800138000"), QStringLiteral("alice"), QStringLiteral("Bearer")};
    NetworkDiagnostic smuggler = event(now, QStringLiteral("BUSINESS_ERROR"));
    smuggler.route = QStringLiteral("https://api.example.com/api/auth/login?phone=13800138000&password=hunter2");
    smuggler.serverId = QStringLiteral("13800138000");
    smuggler.businessCode = QStringLiteral("Bearer eyJhbGciOiJIUzI1NiJ9");
    smuggler.errorType = QStringLiteral("password=hunter2");
    smuggler.osVersion = QStringLiteral("alice 13800138000");
    smuggler.appVersion = QStringLiteral("1.0 alice");
    smuggler.tlsReason = QStringLiteral("CN=alice");
    smuggler.displaySection = QStringLiteral("Bearer eyJhbGciOiJIUzI1NiJ9");
    smuggler.transportPhase = QStringLiteral("hunter2");
    smuggler.frames = {QStringLiteral("/home/alice/verdane/core/a.cpp:1:1 token=eyJhbGciOiJIUzI1NiJ9"),
                       QStringLiteral("verdane/core/network/api_client.cpp:10:2")};
    smuggler.cause = QStringLiteral("hunter2");
    smuggler.responseSource = QStringLiteral("13800138000");
    store->add(smuggler);

    NetworkDiagnostic usedAsMessage = event(now, QStringLiteral("OK"));
    usedAsMessage.method = QStringLiteral("Authorization: Bearer eyJhbGciOiJIUzI1NiJ9");
    store->add(usedAsMessage);
    ASSERT_EQ(store->events().size(), 2);
    const std::optional<NetworkDiagnostic> kept = store->findById(smuggler.id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->route, QStringLiteral("/api/auth/login"));
    EXPECT_EQ(kept->frames, QStringList{QStringLiteral("verdane/core/network/api_client.cpp:10:2")});

    const QString report = store->exportReport();
    const QString single = store->exportEvent(smuggler, true, false);
    const QByteArray file = (logAfterClosing(store), logBytes());
    ASSERT_FALSE(file.isEmpty());
    for (const QString& secret : secrets) {
        EXPECT_FALSE(report.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(single.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(file.contains(secret.toUtf8())) << secret.toStdString();
    }
}

}  // namespace
}  // namespace verdane::test
