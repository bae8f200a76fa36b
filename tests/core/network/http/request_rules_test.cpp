// The pure rules of the request path: timeouts handed to the transport, the
// address a request goes to, and which endpoints the API client may reach.
#include "core/platform/api_config.h"
#include "core/network/http/http_request_options.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_request_checks.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono;

// The second argument of both functions is the default in milliseconds, and their result is in
// milliseconds too.
TEST(TransportTimeout, DefaultsRoundingAndCaps) {
    struct Case {
        std::optional<HttpTimeout> timeout;
        int expected;
    };
    // An absent or zero timeout takes the default. Other values are cut down to whole milliseconds
    // and held between 1 and 600000: 1999 microseconds give 1, 500 give 1 instead of 0, which
    // would read as no limit given, and 11 minutes are 660000 ms and give 600000.
    const Case cases[] = {
        {std::nullopt, 20000},      {HttpTimeout(0), 20000}, {microseconds(500), 1}, {microseconds(1999), 1},
        {milliseconds(1500), 1500}, {minutes(11), 600000},   {minutes(10), 600000},  {microseconds(-5), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeoutMs(c.timeout, 20000), c.expected) << (c.timeout ? c.timeout->count() : -1);
    }
    // Only the receive limit can be switched off, with zero.
    EXPECT_EQ(receiveTimeoutMs(HttpTimeout(0), 60000), 0);
    // Absent and zero differ here, unlike in timeoutMs, where both take the default.
    EXPECT_EQ(receiveTimeoutMs(std::nullopt, 60000), 60000);
    EXPECT_EQ(receiveTimeoutMs(milliseconds(1500), 60000), 1500);
}

TEST(RequestUri, JoinsBaseAndPathAndEncodesQuery) {
    struct Case {
        const char* base;
        const char* path;
        QueryParameters query;
        const char* expected;
    };
    // Base and path are joined as text with one slash between them. Dot segments, doubled slashes
    // and escapes stay as given, so "%252E" is neither decoded nor encoded again, and an absolute
    // URL as the path replaces the base. Query values are encoded: "a b&c" becomes "a%20b%26c",
    // because a bare "&" would start another parameter. A query already in the path is continued
    // with "&".
    const Case cases[] = {
        {"https://h/api", "/users/me", {}, "https://h/api/users/me"},
        {"https://h/api/", "/users", {}, "https://h/api/users"},
        {"https://h/api", "https://other/x", {}, "https://other/x"},
        {"https://h/api", "/a/../../x", {}, "https://h/api/a/../../x"},
        {"https://h/api", "/goals//detail", {}, "https://h/api/goals//detail"},
        {"https://h/api", "/goals/%252E%252E", {}, "https://h/api/goals/%252E%252E"},
        {"https://h/api", "/s", {{"q", "a b&c"}, {"n", "1"}}, "https://h/api/s?q=a%20b%26c&n=1"},
        {"https://h/api", "/s?x=1", {{"y", "2"}}, "https://h/api/s?x=1&y=2"},
        // A null value is sent as the bare name, an empty one with "=".
        {"https://h/api", "/o", {{"module", "actions"}, {"after", QString()}, {"query", QString()}},
         "https://h/api/o?module=actions&after&query"},
        {"https://h/api", "/o", {{"after", QStringLiteral("")}}, "https://h/api/o?after="},
    };
    for (const Case& c : cases) {
        HttpRequestOptions options;
        options.baseUrl = QString::fromUtf8(c.base);
        options.path = QString::fromUtf8(c.path);
        options.queryParameters = c.query;
        // The default form of toString decodes some escapes, which would hide whether a space was
        // encoded, so the fully encoded form is compared.
        EXPECT_EQ(options.uri().toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected)) << c.path;
    }
}

// Each case changes one part of a valid request; a stage names the refusal.
TEST(TransportChecks, LineBreaksPassNoMethodHeaderNameOrLength) {
    // The defaults form a request that passes, so a case names only the part it changes. A null
    // refusedAt expects the request to be accepted.
    struct Case {
        const char* method = "PATCH";
        const char* name = "X-Trace-Id";
        const char* length = "5";
        const char* refusedAt = nullptr;
    };
    // Line breaks are tried at the end as well as in the middle, because a regular expression that
    // ends in "$" also matches before a final newline and would let "5\n" through.
    const Case cases[] = {
        {},
        {.method = "GET\n", .refusedAt = "configuration"},
        {.method = "GET\r\n", .refusedAt = "configuration"},
        {.method = "GE\nT", .refusedAt = "configuration"},
        {.name = "X-Trace-Id\n", .refusedAt = "headers"},
        {.name = "X-Trace-Id\r\n", .refusedAt = "headers"},
        {.name = "X-Trace\n-Id", .refusedAt = "headers"},
        {.length = "5\n", .refusedAt = "length"},
        {.length = "5\r\n", .refusedAt = "length"},
        {.length = "1\n5", .refusedAt = "length"},
        // Methods are upper-case letters only; names are token characters; lengths are digits only.
        {.method = "get", .refusedAt = "configuration"},
        {.method = "", .refusedAt = "configuration"},
        {.method = "M-SEARCH", .refusedAt = "configuration"},
        {.name = "X!#$%&'*+.^_`|~-9"},
        {.name = "", .refusedAt = "headers"},
        {.name = "X Trace", .refusedAt = "headers"},
        {.name = "X-Trace:Id", .refusedAt = "headers"},
        {.name = "X-Trace\"Id", .refusedAt = "headers"},
        {.name = "X-Tr\xc3\xa4" "ce", .refusedAt = "headers"},
        {.length = "", .refusedAt = "length"},
        {.length = "+5", .refusedAt = "length"},
        {.length = " 5", .refusedAt = "length"},
        {.length = "-5", .refusedAt = "length"},
        {.length = "005"},
    };
    for (const Case& c : cases) {
        // Percent-encoding makes the bytes visible in a failure message: a line break prints as
        // %0A.
        SCOPED_TRACE(testing::Message() << QByteArray(c.method).toPercentEncoding().constData() << " "
                                        << QByteArray(c.name).toPercentEncoding().constData() << " "
                                        << QByteArray(c.length).toPercentEncoding().constData());
        std::optional<QString> refusedAt;
        try {
            // The checks run in the order configuration, headers, length, and the first refusal
            // ends the block. A case with two bad parts would therefore test only the earlier one.
            checkTarget(QUrl(QStringLiteral("https://h/api/x")), QString::fromLatin1(c.method));
            HttpHeaders headers;
            // fromLatin1 maps each byte to one character, so the two UTF-8 bytes of the non-ASCII
            // name arrive as two characters above 0x7F.
            headers.set(QString::fromLatin1(c.name), QStringLiteral("1"));
            EXPECT_EQ(outgoingHeaders(headers).first().first, QString::fromLatin1(c.name).toLower());
            // The length is put straight into the outgoing form, so declaredLength alone judges
            // its text.
            const OutgoingHeaders length{{QStringLiteral("content-length"), {QString::fromLatin1(c.length)}}};
            // Leading zeros are digits like any other, so "005" also reads as 5.
            EXPECT_EQ(declaredLength(length), 5);
        } catch (const WindowsHttpError& error) {
            refusedAt = error.stage();
        }
        // Comparing optionals catches a missing refusal, an unexpected one and one at the wrong
        // stage alike.
        EXPECT_EQ(refusedAt, c.refusedAt ? std::optional(QString::fromLatin1(c.refusedAt)) : std::nullopt);
    }
}

TEST(ApiConfigRules, ExpectedApiUri) {
    const ApiConfig config(HttpsOrigin{"api.example.test"}, HttpsOrigin{"media.example.test"});
    // An API address has the https scheme, the API host in any letter case, its port, and the path
    // /api or something below it. An explicit 443 equals the default port. "/apix" shares the
    // prefix but not the segment. "/api/../x" would resolve to "/x", outside the API, and "%2E%2E"
    // is the same segment in escaped form. Only segments of exactly one or two dots are refused,
    // so "a..b" and "..." pass.
    const std::pair<const char*, bool> cases[] = {
        {"https://api.example.test/api/x", true},       {"https://api.example.test:443/api/x", true},
        {"https://api.example.test/api", true},         {"https://API.example.test/api/x?a=1", true},
        {"https://api.example.test:8443/api/x", false}, {"https://api.example.test/apix", false},
        {"https://api.example.test/", false},           {"http://api.example.test/api/x", false},
        {"https://media.example.test/api/x", false},    {"https://api.example.test.evil/api/x", false},
        {"https://api.example.test/api/../x", false},   {"https://api.example.test/api/%2E%2E/x", false},
        {"https://api.example.test/api/./x", false},    {"https://api.example.test/api/x/..", false},
        {"https://api.example.test/api/a..b", true},    {"https://api.example.test/api/.../x", true},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(config.isExpectedApiUri(QUrl(QString::fromUtf8(text))), expected) << text;
    }
}

TEST(ApiConfigRules, ExpectedApiUriOnAnOriginWithPort) {
    const ApiConfig config(HttpsOrigin{"127.0.0.1", 8443}, HttpsOrigin{"127.0.0.1", 8443});
    EXPECT_TRUE(config.isExpectedApiUri(QUrl("https://127.0.0.1:8443/api/x")));
    // Without a port, https means 443, which is another origin than 8443.
    EXPECT_FALSE(config.isExpectedApiUri(QUrl("https://127.0.0.1/api/x")));
    EXPECT_FALSE(config.isExpectedApiUri(QUrl("https://127.0.0.1:9443/api/x")));
    EXPECT_EQ(config.apiBaseUrl(), QStringLiteral("https://127.0.0.1:8443/api"));
}

TEST(ApiConfigRules, ExpectedMediaUrl) {
    const ApiConfig config(HttpsOrigin{"api.example.test"}, HttpsOrigin{"media.example.test"});
    // This check takes text, so input that is no URL must be refused as well. User information is
    // refused even when the host matches, and 99999 lies above the highest port, 65535.
    const std::pair<const char*, bool> cases[] = {
        {"https://media.example.test/a.png", true},
        {"https://media.example.test:443/a.png", true},
        {"https://user@media.example.test/a.png", false},
        {"https://media.example.test:8443/a.png", false},
        {"https://other.example.test/a.png", false},
        {"http://media.example.test/a.png", false},
        {"https://media.example.test:99999/a.png", false},
        {"not a url at all", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(config.isExpectedMediaUrl(QString::fromUtf8(text)), expected) << text;
    }
}

TEST(ApiConfigRules, OriginsFromTheEnvironment) {
    qputenv("VERDANE_API_ORIGIN", "https://127.0.0.1:9443");
    qputenv("VERDANE_MEDIA_ORIGIN", "http://127.0.0.1:9443");
    const ApiConfig config = ApiConfig::fromEnvironment();
    // Both variables are cleared before the first expectation, so the second fromEnvironment call
    // below reads the built-in origins and later tests in this process are not affected.
    qunsetenv("VERDANE_API_ORIGIN");
    qunsetenv("VERDANE_MEDIA_ORIGIN");
    EXPECT_EQ(config.apiOrigin().toString(), QStringLiteral("https://127.0.0.1:9443"));
    // Not https: the built-in media origin stays.
    EXPECT_EQ(config.mediaOrigin().toString(), ApiConfig::fromEnvironment().mediaOrigin().toString());
    // The same host was accepted for the API origin, so the scheme alone decides the refusal.
    EXPECT_NE(config.mediaOrigin().host, QStringLiteral("127.0.0.1"));
}

}  // namespace
}  // namespace verdane
