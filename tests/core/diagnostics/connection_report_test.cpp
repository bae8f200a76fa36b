// The state the diagnostics page derives from a check's results.
#include "core/diagnostics/connection_report.h"

#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

namespace verdane {
namespace {

NetworkDiagnostic result(const char* method, const char* code, std::optional<int> status = std::nullopt) {
    return NetworkDiagnostic{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                             .at = QDateTime::currentDateTime(),
                             .code = QString::fromLatin1(code),
                             .method = QString::fromLatin1(method),
                             .route = QStringLiteral("/api/diagnostics/ping"),
                             .status = status};
}

TEST(ConnectionCheckState, FollowsTheResultsInItsOrderOfRules) {
    const auto ping = result("GET", "OK", 200);
    struct Case {
        const char* name;
        ConnectionCheckView check;
        const char* state;
    };
    const QList<Case> cases = {
        {"running wins", {.running = true, .incomplete = true, .results = {ping}}, "running"},
        {"incomplete", {.incomplete = true, .results = {ping}}, "incomplete"},
        {"no results", {}, "not-run"},
        {"all passed", {.results = {result("DNS", "OK"), result("TCP", "OK"), ping}}, "passed"},
        {"a failed step with a passing ping",
         {.results = {result("DNS", "OK"), result("TCP", "NET_CONNECT_TIMEOUT"), ping}},
         "partial"},
        {"a passing ping with a clock difference", {.results = {ping, result("GET", "CLOCK_DIFFERENCE")}}, "partial"},
        {"a ping answered 404", {.results = {result("DNS", "OK"), result("GET", "HTTP_ERROR", 404)}}, "attention"},
        {"OK without status 200 is no passed ping", {.results = {result("GET", "OK", 204)}}, "attention"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connectionCheckState(c.check), QString::fromLatin1(c.state)) << c.name;
    }
}

TEST(ConnectionReportFileName, KeepsOnlyTheDigitsAndTOfTheUtcTime) {
    const QDateTime beijing(QDate(2026, 12, 14), QTime(5, 19, 46, 123), QTimeZone("Asia/Shanghai"));
    EXPECT_EQ(diagnosticsReportFileName(beijing), QStringLiteral("verdane-diagnostics-20261213T211946123.json"));
}

}  // namespace
}  // namespace verdane
