// Which failures deny access to a page's data and which are passing.
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/network/snapshots/cache_first.h"
#include "core/network/snapshots/read_failures.h"
#include "core/network/snapshots/read_timeout.h"
#include "core/network/api/user_api_exception.h"

#include <gtest/gtest.h>

#include <chrono>

namespace verdane {
namespace {

// Sorts read failures with isReadAccessDenied and isTransientReadError and compares both answers
// with a table. userApi and server wrap a status in an exception_ptr, the form both predicates
// take, and the table adds failures that carry no status. No row expects both answers to be true,
// while several expect neither. The last test looks at the text of UncachedAccountReadFailure
// instead of its class.
std::exception_ptr userApi(std::optional<int> status, bool networkUnavailable = false) {
    return std::make_exception_ptr(
        UserApiException(QStringLiteral("x"), {.statusCode = status, .networkUnavailable = networkUnavailable}));
}

std::exception_ptr server(std::optional<int> code) {
    return std::make_exception_ptr(ServerException(QStringLiteral("x"), {.code = code}));
}

TEST(ReadFailures, AccessDeniedAndPassingFailures) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool denied;
        bool transient;
    };
    // A missing status counts as passing when networkUnavailable is set and as neither kind when
    // it is not. The "uncached account read" row wraps that same offline error, yet expects false:
    // the wrapper hides the passing failure inside it. A null exception_ptr must give false twice,
    // so the predicates have to cope with it.
    const std::vector<Case> cases = {
        {"unauthorized", std::make_exception_ptr(UnauthorizedException(QStringLiteral("x"))), true, false},
        {"service 401", userApi(401), true, false},
        {"service 403", userApi(403), true, false},
        {"service 404", userApi(404), true, false},
        {"service 409", userApi(409), false, false},
        {"service 499", userApi(499), false, false},
        {"service 500", userApi(500), false, true},
        {"service 503 marked offline", userApi(503, true), false, true},
        {"no response, offline", userApi(std::nullopt, true), false, true},
        {"no response, not offline", userApi(std::nullopt), false, false},
        {"server 403", server(403), true, false},
        {"server 502", server(502), false, true},
        {"server without code", server(std::nullopt), false, false},
        {"network", std::make_exception_ptr(NetworkException(QStringLiteral("x"))), false, true},
        {"timeout", std::make_exception_ptr(TimeoutException(std::chrono::seconds(20))), false, true},
        {"state error", std::make_exception_ptr(StateError(QStringLiteral("x"))), false, false},
        {"uncached account read", std::make_exception_ptr(UncachedAccountReadFailure(userApi(std::nullopt, true))),
         false, false},
        {"nothing", std::exception_ptr(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isReadAccessDenied(c.error), c.denied);
        EXPECT_EQ(isTransientReadError(c.error), c.transient);
    }
}

TEST(ReadFailures, AnUncachedAccountReadShowsTheWrappedError) {
    const UncachedAccountReadFailure failure(std::make_exception_ptr(NetworkException(QStringLiteral("离线"))));
    // The text, prefix included, is that of the wrapped NetworkException; the wrapper adds nothing
    // of its own.
    EXPECT_EQ(failure.toString(), QStringLiteral("AppException: 离线"));
    EXPECT_STREQ(failure.what(), "AppException: 离线");
}

}  // namespace
}  // namespace verdane
