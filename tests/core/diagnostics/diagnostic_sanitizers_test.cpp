#include "core/diagnostics/diagnostic_sanitizers.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

struct RouteCase {
    const char* uri;
    const char* route;
};

class SafeRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(SafeRouteTest, KeepsOnlyTheTemplate) {
    EXPECT_EQ(safeRoute(QUrl(QString::fromUtf8(GetParam().uri))).toStdString(), GetParam().route);
    EXPECT_EQ(safeRoute(QString::fromUtf8(GetParam().uri)).toStdString(), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, SafeRouteTest,
    ::testing::Values(
        RouteCase{"https://api.example.com/api/auth/login?phone=13800138000&password=secret", "/api/auth/login"},
        RouteCase{"https://api.example.com/api/auth/sendVerificationCode", "/api/auth/sendVerificationCode"},
        RouteCase{"https://api.example.com/api/auth/sessions/logout-all", "/api/auth/sessions/logout-all"},
        RouteCase{"https://api.example.com/api/auth/sessions/other", "/api/auth/*"},
        RouteCase{"https://api.example.com/api/auth/unlisted", "/api/auth/*"},
        RouteCase{"https://api.example.com/api/auth/login/extra", "/api/auth/*"},
        RouteCase{"https://api.example.com/api/goals/5f1c/seeds/9?token=abc", "/api/goals/*"},
        RouteCase{"https://api.example.com/api/goals", "/api/goals/*"},
        RouteCase{"https://api.example.com/api/%67oals/1", "/api/goals/*"},
        RouteCase{"https://api.example.com/api/diagnostics/ping", "/api/diagnostics/ping"},
        RouteCase{"https://api.example.com/api/diagnostics/ping/", "<other>"},
        RouteCase{"https://api.example.com/api/diagnostics/other", "<other>"},
        RouteCase{"https://media.example.com/images/user-42/avatar.png", "<other>"},
        RouteCase{"https://api.example.com/api", "<other>"}, RouteCase{"https://api.example.com/", "<other>"},
        RouteCase{"https://api.example.com/api/goals%FF/1", "<other>"},
        RouteCase{"https://api.example.com/api/%FF/1", "<other>"}, RouteCase{"/api/goals/*", "/api/goals/*"},
        RouteCase{"/api/auth/login", "/api/auth/login"}, RouteCase{"<other>", "<other>"}, RouteCase{"", "<other>"}));

TEST(SafeRoute, TemplatesReadBackAsThemselves) {
    for (const char* route : {"/api/auth/verifyCode", "/api/auth/sessions/refresh", "/api/diagnostics/ping",
                              "/api/course-ai-consents/*", "<other>"}) {
        EXPECT_EQ(safeRoute(QString::fromLatin1(route)), QString::fromLatin1(route)) << route;
    }
}

// Stored templates skip the URI parse, so each must be what the parse gives.
TEST(SafeRoute, EveryTemplateIsWhatItsParseGives) {
    for (const QString& route : routeTemplates()) {
        EXPECT_EQ(safeRoute(QUrl(route)), route) << route.toStdString();
    }
    for (const char* route : {"/api/auth/sessions/logout-all", "/api/auth/*", "/api/admin/*", "<other>"}) {
        EXPECT_TRUE(routeTemplates().contains(QString::fromLatin1(route))) << route;
    }
    for (const char* route : {"/api/secrets/*", "/api/auth/sessions/*", "/api/goals/1", "/api/goals"}) {
        EXPECT_FALSE(routeTemplates().contains(QString::fromLatin1(route))) << route;
    }
}

TEST(SafeStackLocations, KeepsOnlyOwnSourcePositionsAndAtMostSix) {
    const QString trace = QStringLiteral(
        "#0 0x5555 in verdane::ApiClient::get() verdane/core/network/api_client.cpp:120:7\n"
        "#1 0x5556 in std::function /usr/include/c++/12/bits/std_function.h:591:9\n"
        "#2 0x5557 in verdane::json::parse (verdane/core/json/json.cpp:44:12)\n"
        "#3 other/core/json/json.cpp:1:1 alice_verdane/core/x.cpp:3:3\n"
        "#4 verdane/generated/l10n/messages.g.h:7:1\n"
        "#5 verdane/core/a.cpp:1:1 verdane/core/b.cpp:2:2 verdane/core/c.cpp:3:3\n"
        "#6 verdane/core/d.cpp:4:4 verdane/core/e.cpp:5:5\n"
        "#7 verdane/core/bad.cpp:12345678:1 verdane/core/bad.cpp:1:123456\n");
    const QStringList expected{"verdane/core/network/api_client.cpp:120:7",
                               "verdane/core/json/json.cpp:44:12",
                               "verdane/generated/l10n/messages.g.h:7:1",
                               "verdane/core/a.cpp:1:1",
                               "verdane/core/b.cpp:2:2",
                               "verdane/core/c.cpp:3:3"};
    EXPECT_EQ(safeStackLocations(trace), expected);
    EXPECT_TRUE(safeStackLocations(QStringLiteral("/home/alice/.ssh/id_rsa:1:1 libc.so.6")).isEmpty());
}

TEST(SafeStackLocations, WholeTextCheck) {
    EXPECT_TRUE(isStackLocation(QStringLiteral("verdane/core/a_b/c.cpp:1:1")));
    for (const char* text : {"verdane/core/a.cpp:1:1 extra", "verdane/core/a.cpp:1:1\n", "verdane/core/a-b.cpp:1:1",
                             "verdane/core/a.cpp:1", "verdane/core/a.dart:1:1", "verdane/../etc/passwd.h:1:1"}) {
        EXPECT_FALSE(isStackLocation(QString::fromLatin1(text))) << text;
    }
}

struct ValidatorCase {
    Json value;
    std::optional<QString> code;
    std::optional<QString> version;
    std::optional<QString> id;
};

TEST(Validators, AcceptOnlyTheirShapes) {
    const std::vector<ValidatorCase> cases{
        {"NET_DNS_FAILED", QStringLiteral("NET_DNS_FAILED"), std::nullopt, std::nullopt},
        {"NET_DNS_FAILED\n", std::nullopt, std::nullopt, std::nullopt},
        {"net_dns_failed", std::nullopt, std::nullopt, std::nullopt},
        {"A", std::nullopt, std::nullopt, std::nullopt},
        {"OK", QStringLiteral("OK"), std::nullopt, std::nullopt},
        {"_OK", std::nullopt, std::nullopt, std::nullopt},
        {"NET_5XX", std::nullopt, std::nullopt, std::nullopt},
        {"NET\u00c4", std::nullopt, std::nullopt, std::nullopt},
        {std::string(80, 'A'), QString(80, QLatin1Char('A')), std::nullopt, std::nullopt},
        {std::string(81, 'A'), std::nullopt, std::nullopt, std::nullopt},
        {"1.0.0+12", std::nullopt, QStringLiteral("1.0.0+12"), std::nullopt},
        {"unavailable", std::nullopt, QStringLiteral("unavailable"), std::nullopt},
        {"v1.0", std::nullopt, std::nullopt, std::nullopt},
        {"1" + std::string(50, '0'), std::nullopt, std::nullopt, std::nullopt},
        {"1" + std::string(49, 'z'), std::nullopt, QString::fromStdString("1" + std::string(49, 'z')), std::nullopt},
        {"7", std::nullopt, QStringLiteral("7"), std::nullopt},
        {"\u0663.1", std::nullopt, std::nullopt, std::nullopt},
        {"1.0/2", std::nullopt, std::nullopt, std::nullopt},
        {"unavailable\n", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"1.0 beta", std::nullopt, std::nullopt, std::nullopt},
        {"3F2504E0-4F89-41D3-9A0C-0305E82C3301", std::nullopt, QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"),
         QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c3301\n", std::nullopt, std::nullopt, std::nullopt},
        {"{3f2504e0-4f89-41d3-9a0c-0305e82c3301}", std::nullopt, std::nullopt, std::nullopt},
        // Led by a digit, these are versions, yet no ids.
        {"3f2504e0-4f89-41d3-9a0c-0305e82c330g", std::nullopt, QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c330g"),
         std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c+0305e82c3301", std::nullopt, QStringLiteral("3f2504e0-4f89-41d3-9a0c+0305e82c3301"),
         std::nullopt},
        {"3f2504e04-f89-41d3-9a0c-0305e82c3301", std::nullopt, QStringLiteral("3f2504e04-f89-41d3-9a0c-0305e82c3301"),
         std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c33010", std::nullopt, QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c33010"),
         std::nullopt},
        {"3f2504e0-4f89-41d3-9a0c-0305e82c3301", std::nullopt, QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"),
         QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")},
        {"a3f2504e-4f89-41d3-9a0c-0305e82c3301", std::nullopt, std::nullopt,
         QStringLiteral("a3f2504e-4f89-41d3-9a0c-0305e82c3301")},
        {42, std::nullopt, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const ValidatorCase& c : cases) {
        EXPECT_EQ(safeCode(c.value), c.code) << c.value.dump();
        EXPECT_EQ(safeVersion(c.value), c.version) << c.value.dump();
        EXPECT_EQ(validId(c.value), c.id) << c.value.dump();
    }
}

TEST(Validators, SafeMethod) {
    for (const char* method :
         {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS", "DNS", "TCP", "TLS", "LOCAL"}) {
        EXPECT_EQ(safeMethod(QString::fromLatin1(method)), QString::fromLatin1(method));
    }
    for (const char* method : {"get", "TRACE", "", "GET "}) {
        EXPECT_EQ(safeMethod(QString::fromLatin1(method)), QStringLiteral("OTHER")) << method;
    }
}

}  // namespace
}  // namespace verdane
