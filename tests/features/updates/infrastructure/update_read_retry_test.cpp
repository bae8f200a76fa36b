/*
 * Checks the two parts of the read retry without any network: the predicate that decides whether
 * an error is worth another attempt, and the loop that repeats a read. The loop gets the read and
 * the delay as functions, so the test counts attempts and records the waits instead of sleeping.
 * Cancelling has to win over a retry that would otherwise be due.
 */
#include "features/updates/infrastructure/update_read_retry.h"

#include "core/error/data_format_exception.h"
#include "core/network/diagnostics/socket_exception.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_failure.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Goes through windowsHttpFailure, so the predicate sees the converted exception and not a bare
// WindowsHttpError.
std::exception_ptr transport(qint64 code, const char* stage = "receive", qint64 flags = 0) {
    return std::make_exception_ptr(windowsHttpFailure(WindowsHttpError(code, QString::fromLatin1(stage), flags), {}));
}

TEST(UpdateReadRetryTest, OnlyFailuresOnTheWayAreRetried) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool retried;
    };
    // Timeouts and lost connections may be gone on the next try; a rejected certificate or a
    // failed check would only fail again. The malformed length has the kind connectionError but
    // wraps a format error, and that cause keeps it from being retried.
    const Case cases[] = {
        {"a timeout (12002)", transport(12002), true},
        {"a name not resolved (12007)", transport(12007, "connect"), true},
        {"no connection (12029)", transport(12029, "connect"), true},
        {"an aborted connection (12030)", transport(12030), true},
        {"a reset connection (12031)", transport(12031), true},
        {"a TLS failure (12175)", transport(12175, "connect", 0x08), false},
        {"a certificate failure (12045)", transport(12045, "connect"), false},
        {"a body shorter than announced", std::make_exception_ptr(UpdateIncompleteBody()), true},
        {"a socket failure", std::make_exception_ptr(SocketException(QStringLiteral("reset"))), true},
        {"a malformed length",
         std::make_exception_ptr(HttpClientException(
             HttpFailureKind::connectionError, {}, QStringLiteral("length"),
             std::make_exception_ptr(DataFormatException(QStringLiteral("x"), DataOperation::windowsResponseLength)))),
         false},
        {"a receive timeout of the client",
         std::make_exception_ptr(HttpClientException(HttpFailureKind::receiveTimeout, {}, QStringLiteral("t"))), true},
        {"a cancel", std::make_exception_ptr(HttpClientException(HttpFailureKind::cancel, {}, QStringLiteral("c"))),
         false},
        {"an update failure", std::make_exception_ptr(UpdateFailure(updateCode::sizeMismatch)), false},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(retryableUpdateRead(c.error), c.retried) << c.name;
    }
}

TEST(UpdateReadRetryTest, ThreeAttemptsAtMostAndACancelStopsTheRetries) {
    std::vector<std::chrono::milliseconds> waits;
    const UpdateRetryDelay record = [&waits](std::chrono::milliseconds delay) -> QCoro::Task<> {
        waits.push_back(delay);
        // The inner lambda is the coroutine and captures nothing. Captures live in the lambda
        // object and can be gone when a coroutine resumes, while parameters are copied into its
        // frame.
        return [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }(delay);
    };
    int attempts = 0;
    auto cancellation = std::make_shared<UpdateCancellation>();
    const auto failing = [&attempts]() -> QCoro::Task<int> {
        ++attempts;
        return [](int) -> QCoro::Task<int> {
            throw UpdateIncompleteBody();
            // Never reached, but co_return makes the lambda a coroutine, so the exception is
            // delivered when the task is awaited and not at the call.
            co_return 0;
        }(attempts);
    };
    try {
        test::await(readWithRetry<int>(cancellation, failing, record));
        ADD_FAILURE() << "a failing read succeeded";
    } catch (const UpdateFailure& failure) {
        // Once the attempts are used up, the incomplete body reaches the caller as a size
        // mismatch.
        EXPECT_EQ(failure.code(), updateCode::sizeMismatch);
    }
    EXPECT_EQ(attempts, 3);
    // Two waits for three attempts, the second twice as long as the first.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(250),
                                                             std::chrono::milliseconds(500)}));

    attempts = 0;
    const auto cancelling = [&attempts, cancellation]() -> QCoro::Task<int> {
        ++attempts;
        // Cancels during the attempt and then fails with an error that is normally retried, so
        // only the cancellation can stop the loop.
        cancellation->cancel();
        return [](int) -> QCoro::Task<int> {
            throw UpdateIncompleteBody();
            co_return 0;
        }(attempts);
    };
    try {
        test::await(readWithRetry<int>(cancellation, cancelling, record));
    } catch (const UpdateFailure& failure) {
        // The caller sees the cancel, not the size mismatch of the read that failed.
        EXPECT_EQ(failure.code(), updateCode::cancelled);
    }
    EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace verdane
