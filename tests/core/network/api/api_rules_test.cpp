// The API client's rules that depend on no transport: which failures are
// retried, how request outcomes move the online flag, and the Accept-Language value.
#include "core/error/data_format_exception.h"
#include "core/network/api/api_retry_rule.h"
#include "core/network/interceptors/locale_interceptor.h"
#include "core/network/api/network_availability.h"
#include "core/network/api/request_extra.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// With no extra given the map stays empty, so the request carries no disableRetry entry and the
// method alone describes it.
HttpRequestOptions requestWith(const char* method, QVariantMap extra = {}) {
    HttpRequestOptions options;
    options.method = QString::fromUtf8(method);
    options.extra = std::move(extra);
    return options;
}

// The request goes into the response as a copy first and is moved into the exception last; the
// other way round, the response would get a moved-from request. What the request holds in extra,
// such as the order number set by NetworkAvailability, therefore reaches the failure too.
HttpClientException statusFailure(HttpRequestOptions request, int status) {
    HttpResponse response;
    response.statusCode = status;
    response.requestOptions = request;
    return HttpClientException(HttpFailureKind::badResponse, std::move(request), "status", nullptr, response);
}

// The second argument is 1 throughout these tests, so a result can change only through the request
// or the failure.
TEST(ShouldRetryApiRequest, MethodsAndDisableRetry) {
    // A 503 is retried for a GET, so the method is what decides here. "GET" and "get" must agree,
    // which means letter case is ignored. PUT and DELETE are refused along with POST and PATCH,
    // although HTTP calls them idempotent: a request that may change data is not repeated.
    const std::pair<const char*, bool> methods[] = {
        {"GET", true},   {"get", true},  {"HEAD", true},   {"OPTIONS", true},
        {"POST", false}, {"PUT", false}, {"PATCH", false}, {"DELETE", false},
    };
    for (const auto& [method, expected] : methods) {
        EXPECT_EQ(shouldRetryApiRequest(statusFailure(requestWith(method), 503), 1), expected) << method;
    }
    // The same GET with status 503 is retried in the table above, so the flag alone turns the
    // answer to false.
    const QVariantMap disabled{{requestExtra::disableRetry, true}};
    EXPECT_FALSE(shouldRetryApiRequest(statusFailure(requestWith("GET", disabled), 503), 1));
    // Only the boolean true disables.
    const QVariantMap text{{requestExtra::disableRetry, QStringLiteral("true")}};
    // QVariant::toBool() gives true for the text "true", so a rule reading the flag that way would
    // fail here; the stored type has to count as well.
    EXPECT_TRUE(shouldRetryApiRequest(statusFailure(requestWith("GET", text), 503), 1));
}

TEST(ShouldRetryApiRequest, StatusesOfABadResponse) {
    // The statuses do not form whole ranges: 520 to 525 and 527 are retried but 526 is not, and
    // 598 and 599 are but 597 is not. A change to a range check would show up in one of the two
    // lists.
    for (int status : {408, 429, 440, 460, 499, 500, 502, 503, 504, 520, 521, 522, 523, 524, 525, 527, 598, 599}) {
        EXPECT_TRUE(shouldRetryApiRequest(statusFailure(requestWith("GET"), status), 1)) << status;
    }
    for (int status : {300, 304, 400, 401, 403, 404, 409, 422, 501, 505, 526, 597}) {
        EXPECT_FALSE(shouldRetryApiRequest(statusFailure(requestWith("GET"), status), 1)) << status;
    }
    // A badResponse built without a response has no status to look up, and it counts as worth
    // another try.
    const HttpClientException noResponse(HttpFailureKind::badResponse, requestWith("GET"), "no answer");
    EXPECT_TRUE(shouldRetryApiRequest(noResponse, 1));
}

TEST(ShouldRetryApiRequest, OtherKinds) {
    struct Case {
        HttpFailureKind kind;
        // The wrapped error matters for the unknown kind: a StateError is retried, while a
        // FormatException or DataFormatException is not, since data that could not be read is no
        // passing fault of the connection. The rows of the other kinds leave it null.
        std::exception_ptr error;
        bool expected;
    };
    const Case cases[] = {
        {HttpFailureKind::cancel, nullptr, false},
        {HttpFailureKind::connectionError, nullptr, true},
        {HttpFailureKind::connectionTimeout, nullptr, true},
        {HttpFailureKind::receiveTimeout, nullptr, true},
        {HttpFailureKind::badCertificate, nullptr, true},
        {HttpFailureKind::unknown, std::make_exception_ptr(StateError("x")), true},
        {HttpFailureKind::unknown, std::make_exception_ptr(FormatException("x")), false},
        {HttpFailureKind::unknown,
         std::make_exception_ptr(DataFormatException("x", DataOperation::windowsResponseLength)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shouldRetryApiRequest(HttpClientException(c.kind, requestWith("GET"), "m", c.error), 1), c.expected)
            << int(c.kind);
    }
}

// GoogleTest builds a new fixture for each test, so the order numbers start again at 1 and the
// flag starts out online.
class Availability : public ::testing::Test {
protected:
    // started() writes the next order number into the request's extra, so the request returned
    // here must be the one later given to connected() or failed(); that number tells an old
    // outcome from a new one.
    HttpRequestOptions start() {
        HttpRequestOptions request;
        availability.started(request);
        return request;
    }
    // No response is attached, so the kind alone says whether the server was reached.
    void fail(const HttpRequestOptions& request, HttpFailureKind kind) {
        availability.failed(HttpClientException(kind, request, "failed"));
    }

    NetworkAvailability availability;
};

// Request a gets number 1 and b number 2. Once b has connected, a late timeout of a is older news
// than 2 and must not move the flag; without the numbers, the last outcome to arrive would win.
TEST_F(Availability, OlderFailureAfterNewerSuccessKeepsOnline) {
    const HttpRequestOptions a = start();
    const HttpRequestOptions b = start();
    EXPECT_EQ(a.extra.value(requestExtra::verdaneConnectivityOrder).toLongLong(), 1);
    EXPECT_EQ(b.extra.value(requestExtra::verdaneConnectivityOrder).toLongLong(), 2);
    availability.connected(b);
    fail(a, HttpFailureKind::connectionTimeout);
    EXPECT_TRUE(availability.value());
}

TEST_F(Availability, NewerFailureAfterOlderSuccessGoesOffline) {
    const HttpRequestOptions a = start();
    const HttpRequestOptions b = start();
    availability.connected(a);
    fail(b, HttpFailureKind::connectionError);
    EXPECT_FALSE(availability.value());
    // A failure with an answer means the server was reached.
    const HttpRequestOptions c = start();
    // c carries number 3, newer than the failure of b with number 2, so its outcome counts and
    // brings the flag back even though the status is 500.
    availability.failed(statusFailure(c, 500));
    EXPECT_TRUE(availability.value());
}

TEST_F(Availability, OnlyConnectionKindsGoOffline) {
    const std::pair<HttpFailureKind, bool> kinds[] = {
        {HttpFailureKind::connectionError, false}, {HttpFailureKind::connectionTimeout, false},
        {HttpFailureKind::sendTimeout, false},     {HttpFailureKind::receiveTimeout, false},
        {HttpFailureKind::cancel, true},           {HttpFailureKind::badCertificate, true},
        {HttpFailureKind::unknown, true},
    };
    for (const auto& [kind, staysOnline] : kinds) {
        // Each kind gets its own object: after one row had gone offline, a shared one would stay
        // false for the cancel, badCertificate and unknown rows, which expect the flag left as it
        // was.
        NetworkAvailability fresh;
        HttpRequestOptions request;
        fresh.started(request);
        fresh.failed(HttpClientException(kind, request, "failed"));
        EXPECT_EQ(fresh.value(), staysOnline) << int(kind);
    }
}

TEST_F(Availability, NotifiesOnlyOnChange) {
    int changes = 0;
    // The lambda is called directly by the emitting code, so the count can be read right after
    // each step without running an event loop.
    QObject::connect(&availability, &StateNotifierBase::stateChanged, [&] { ++changes; });
    const HttpRequestOptions a = start();
    availability.connected(a);
    // The flag already starts as true, so a first success changes nothing and sends no signal.
    EXPECT_EQ(changes, 0);
    const HttpRequestOptions b = start();
    fail(b, HttpFailureKind::connectionError);
    const HttpRequestOptions c = start();
    fail(c, HttpFailureKind::connectionError);
    // Both failures are newer than the success before them, but only the first turns true into
    // false; the second finds false already set.
    EXPECT_EQ(changes, 1);
    availability.connected(start());
    EXPECT_EQ(changes, 2);
}

// The system locale is passed in as a value, so the rows give the same result whatever the
// language of the machine that runs them.
TEST(AcceptLanguage, StoredAndSystemLocales) {
    struct Case {
        std::optional<QString> language;
        std::optional<QString> country;
        const char* system;
        const char* expected;
    };
    // A stored language wins over the system locale: "en" stays "en" on zh_HK. A stored "zh"
    // without a country gives zh-CN even on zh_HK, so the country is not filled in from the
    // system. With nothing stored, zh_HK is served as zh-TW, en_GB loses its country, and a
    // language outside Chinese and English falls back to zh-CN.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "zh_HK", "zh-TW"},
        {std::nullopt, std::nullopt, "zh_TW", "zh-TW"},
        {std::nullopt, std::nullopt, "zh_CN", "zh-CN"},
        {std::nullopt, std::nullopt, "en_GB", "en"},
        {std::nullopt, std::nullopt, "fr_FR", "zh-CN"},
        {QStringLiteral("en"), std::nullopt, "zh_HK", "en"},
        {QStringLiteral("zh"), QStringLiteral("TW"), "en_US", "zh-TW"},
        {QStringLiteral("zh"), std::nullopt, "zh_HK", "zh-CN"},
    };
    for (const Case& c : cases) {
        const AppLocale system = AppLocale::fromQLocale(QLocale(QString::fromUtf8(c.system)));
        EXPECT_EQ(resolveAcceptLanguage(c.language, c.country, system), QString::fromUtf8(c.expected))
            << c.language.value_or("-").toStdString() << " " << c.system;
    }
}

}  // namespace
}  // namespace verdane
