#pragma once
// The client's retry step: on a failure that its rule accepts, waits and sends
// the request again through the whole chain of its client (so the repeat gets
// fresh ids and order numbers). The repeat's answer answers the caller; its
// failure goes on in place of the earlier one and may be retried itself while
// attempts remain. The attempt count travels in the extra data.
#include "core/network/api/interceptor.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class HttpClient;

class RetryInterceptor : public Interceptor {
public:
    // `attempt` is the number the retry would have: 1 for the first.
    using Rule = std::function<bool(const HttpClientException& failure, int attempt)>;
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // The extra-data key of the attempt count.
    static const QString attemptKey;

    struct Settings {
        int retries = 3;
        std::vector<std::chrono::milliseconds> delays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                      std::chrono::seconds(3)};
        Rule rule = defaultRule;
        // A timer on the event loop unless given.
        Delay delay;
    };

    RetryInterceptor(std::weak_ptr<HttpClient> client, Settings settings);

    QCoro::Task<FailureResult> onError(HttpClientException failure) override;

    // A bad response is retried without a status or with one of the transient
    // statuses; a cancellation never; any other failure unless its error is a format error.
    static bool defaultRule(const HttpClientException& failure, int attempt);
    // Waits on a single-shot timer.
    static QCoro::Task<> timerDelay(std::chrono::milliseconds duration);

private:
    std::weak_ptr<HttpClient> client_;
    Settings settings_;
};

}  // namespace verdane
