/*
 * Decides after a failure whether to send the request again, and does so by recursion. Each repeat
 * goes through the client with its attempt number in the extra data, so a failing repeat comes
 * back to onError, which reads that number and counts on. The recursion ends with an answer, a
 * refusal by the rule, or the used-up number of retries.
 */
#include "core/network/interceptors/retry_interceptor.h"

#include "core/error/platform_errors.h"
#include "core/network/api/interceptor_phases.h"
#include "core/network/http/http_client.h"

#include <QTimer>

#include <QCoroTimer>

#include <algorithm>
#include <array>

namespace verdane {

namespace {

[[maybe_unused]] const bool retryPhasesDeclared =
    interceptorPhases::declare(typeid(RetryInterceptor), interceptorPhases::error);

// Searched linearly by defaultRule; a status not listed here, such as 404, is not retried.
constexpr std::array<int, 18> kTransientStatuses{408, 429, 440, 460, 499, 500, 502, 503, 504,
                                                 520, 521, 522, 523, 524, 525, 527, 598, 599};

}  // namespace

const QString RetryInterceptor::attemptKey = QStringLiteral("retryAttempt");

RetryInterceptor::RetryInterceptor(std::weak_ptr<HttpClient> client, Settings settings)
    : client_(std::move(client)), settings_(std::move(settings)) {
    if (!settings_.delay) {
        settings_.delay = timerDelay;
    }
}

// The attempt number is ignored: the decision rests on the failure alone, and onError keeps the
// limit.
bool RetryInterceptor::defaultRule(const HttpClientException& failure, int) {
    switch (failure.kind()) {
        case HttpFailureKind::badResponse: {
            const auto& response = failure.response();
            if (!response || response->statusCode == 0) {
                return true;
            }
            return std::find(kTransientStatuses.begin(), kTransientStatuses.end(), response->statusCode) !=
                   kTransientStatuses.end();
        }
        case HttpFailureKind::cancel:
            return false;
        default:
            return failure.errorAs<FormatException>() == nullptr;
    }
}

QCoro::Task<> RetryInterceptor::timerDelay(std::chrono::milliseconds duration) {
    // The timer lives in the coroutine's frame, so it lasts until the wait is over.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<Interceptor::FailureResult> RetryInterceptor::onError(HttpClientException failure) {
    // A missing key reads as 0, so the first failure gives attempt 1. With 3 retries, the failure
    // of the third repeat gives 4 and goes on to the caller.
    const int attempt = failure.requestOptions().extra.value(attemptKey).toInt() + 1;
    if (attempt > settings_.retries || !settings_.rule(failure, attempt)) {
        co_return failure;
    }
    HttpRequestOptions repeat = failure.requestOptions();
    repeat.extra.insert(attemptKey, attempt);
    const auto delays = settings_.delays;
    // Attempts beyond the list reuse its last delay: with delays of 1, 2 and 3 seconds, attempt 5
    // takes index 2, so 3 seconds. For an empty list the subtraction wraps to a huge number, which
    // is harmless because the next line then does not index.
    const auto index = std::min<size_t>(size_t(attempt - 1), delays.size() - 1);
    auto waiting = settings_.delay(delays.empty() ? std::chrono::milliseconds(0) : delays[index]);
    co_await std::move(waiting);
    // Locked only after the wait, so a waiting retry does not keep the client alive. If the client
    // is gone or the request was cancelled meanwhile, the earlier failure stands.
    const auto client = client_.lock();
    if (!client || repeat.isCancelled()) {
        co_return failure;
    }
    std::optional<HttpResponse> answer;
    try {
        auto pendingAnswer = client->fetch(std::move(repeat));
        answer = co_await std::move(pendingAnswer);
    } catch (const HttpClientException& later) {
        // This failure has already had its own retries inside fetch, so it is passed on as it is.
        co_return later;
    }
    co_return Answer{std::move(*answer)};
}

}  // namespace verdane
