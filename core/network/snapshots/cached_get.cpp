/*
 * Runs one GET under a cancel token of its own, which either the caller's token or a timer can
 * cancel. When the timer fires it first puts its failure in a slot shared with the coroutine and
 * then cancels the request. The coroutine checks that slot on both the success and the failure
 * path, so the caller gets the deadline failure in place of the cancellation.
 */
#include "core/network/snapshots/cached_get.h"

#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/network/interceptors/network_availability_interceptor.h"
#include "core/network/api/request_extra.h"


#include <optional>

namespace verdane {
namespace {

// The deadline failure, recorded and reported before the request is stopped.
HttpClientException deadlineFailure(const HttpClient& client, const QString& path, const QueryParameters& query,
                                    const HttpOptions& options) {
    HttpClientException failure(HttpFailureKind::receiveTimeout,
                                composeRequest(client.options(), path, {}, query, options), kCachedReadDeadlineMessage);
    for (const auto& step : client.interceptors()) {
        if (auto diagnostics = std::dynamic_pointer_cast<DiagnosticInterceptor>(step)) {
            diagnostics->ensureErrorRecorded(failure);
        }
    }
    // A second pass, so the failure is recorded before availability hears of it, whatever order
    // the client keeps its interceptors in.
    for (const auto& step : client.interceptors()) {
        if (auto availability = std::dynamic_pointer_cast<NetworkAvailabilityInterceptor>(step)) {
            availability->availability()->failed(failure);
        }
    }
    return failure;
}

}  // namespace

QCoro::Task<HttpResponse> cachedGet(std::shared_ptr<HttpClient> client, QString path, HttpOptions options,
                                    QueryParameters query, std::shared_ptr<CancelToken> cancelToken,
                                    std::chrono::milliseconds limit, std::shared_ptr<OneShotTimers> timers) {
    // Cancelling this token at the deadline leaves the caller's token, and other requests that
    // share it, untouched.
    auto own = std::make_shared<CancelToken>();
    if (cancelToken) {
        if (cancelToken->isCancelled()) {
            own->cancel(cancelToken->reason());
        } else {
            QObject::connect(
                cancelToken.get(), &CancelToken::cancelled, own.get(),
                [ownToken = own.get(), caller = cancelToken.get()] { ownToken->cancel(caller->reason()); });
        }
    }
    options.sendTimeout = limit;
    options.receiveTimeout = limit;
    options.extra.insert(requestExtra::disableRetry, true);
    options.cancelToken = own;

    // Shared with the timer, which may fire while the request is under way.
    auto deadline = std::make_shared<std::optional<HttpClientException>>();
    // The lambda copies options here, so the timeouts and token must be set before this point for
    // the reported request to carry them.
    const std::unique_ptr<PendingTimer> timer =
        (timers ? timers : systemOneShotTimers())->start(limit, [=] {
            // A cancel that came first stays a cancel: no timeout is recorded or reported for it.
            if (own->isCancelled()) {
                return;
            }
            deadline->emplace(deadlineFailure(*client, path, query, options));
            own->cancel(kCachedReadDeadlineReason);
        });
    try {
        auto pendingResponse = client->get(path, query, options);
        HttpResponse response = co_await std::move(pendingResponse);
        // An answer that still arrives after the deadline is dropped, because the timeout has
        // already been reported.
        if (deadline->has_value()) {
            throw **deadline;
        }
        co_return response;
    } catch (const HttpClientException&) {
        if (deadline->has_value()) {
            throw **deadline;
        }
        throw;
    }
}

}  // namespace verdane
