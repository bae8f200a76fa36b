/*
 * Runs a polling loop in which each poll schedules the next through a timer. The first request
 * after resume carries no cursor; once an answer has brought one, later requests wait on the feed
 * for changes after it. Failures keep the cursor and only alter the delay. The generation number
 * ties each poll to the run that started it, so pause ends a run by raising the number, even if
 * resume follows at once.
 */
#include "features/foreground_sync/infrastructure/foreground_sync_client.h"

#include "core/network/api/request_extra.h"
#include "core/network/http/http_client.h"
#include "features/foreground_sync/domain/sync_changes_answer.h"
#include "features/foreground_sync/domain/sync_poll_delay.h"

#include <algorithm>

namespace verdane {

namespace {

// The envelope must say success with the number 200; its data is then the feed's answer.
SyncChangesAnswer syncAnswerOf(const Json& envelope) {
    const auto code = envelope.is_object() ? envelope.find("code") : envelope.end();
    if (!envelope.is_object() || code == envelope.end() || !code->is_number_integer() || code->get<qint64>() != 200) {
        // A null value makes fromJson throw, so a refused envelope ends up on the same failure
        // path in poll as malformed data.
        return SyncChangesAnswer::fromJson(Json());
    }
    const auto data = envelope.find("data");
    return SyncChangesAnswer::fromJson(data == envelope.end() ? Json() : *data);
}

// No connection, or one that never answered in time.
bool syncFailureNeverReachedTheService(HttpFailureKind kind) {
    return kind == HttpFailureKind::connectionError || kind == HttpFailureKind::connectionTimeout ||
           kind == HttpFailureKind::sendTimeout || kind == HttpFailureKind::receiveTimeout;
}

}  // namespace

ForegroundSyncClient::ForegroundSyncClient(std::shared_ptr<HttpClient> httpClient, QString userId,
                                           ChangedDomains onChanged, std::shared_ptr<OneShotTimers> timers)
    : httpClient_(std::move(httpClient)),
      userId_(std::move(userId)),
      onChanged_(std::move(onChanged)),
      timers_(std::move(timers)) {}

ForegroundSyncClient::~ForegroundSyncClient() {
    pause();
    liveness_.end();
}

void ForegroundSyncClient::resume() {
    if (running_ || userId_.isEmpty() || userId_ == QLatin1String("guest")) {
        return;
    }
    running_ = true;
    cursor_.reset();
    // The coroutine runs at once up to its first suspension, and dropping the task handle doesn't
    // stop it.
    auto polling = poll(generation_);
    Q_UNUSED(polling);
}

void ForegroundSyncClient::pause() {
    running_ = false;
    // A poll still waiting for its answer compares this number when it wakes; running_ alone could
    // be true again by then.
    ++generation_;
    nextPoll_.reset();
    // The member is emptied before cancelling, so code that runs during the cancel finds no
    // request in flight.
    if (const std::shared_ptr<CancelToken> token = std::exchange(inFlight_, {})) {
        token->cancel(QStringLiteral("Foreground sync paused"));
    }
}

QCoro::Task<> ForegroundSyncClient::poll(quint64 generation) {
    if (!running_ || generation != generation_) {
        co_return;
    }
    const auto self = guardOf(this);
    auto token = std::make_shared<CancelToken>();
    inFlight_ = token;
    HttpOptions options;
    options.extra.insert(requestExtra::expectedUserId, userId_);
    options.extra.insert(requestExtra::disableRetry, true);
    options.receiveTimeout = std::chrono::seconds(30);
    options.sendTimeout = std::chrono::seconds(10);
    options.cancelToken = token;
    QString path = QStringLiteral("/sync/changes");
    QueryParameters query;
    if (cursor_) {
        path = QStringLiteral("/sync/wait");
        query.append({QStringLiteral("after"), *cursor_});
    }

    std::optional<SyncChangesAnswer> answer;
    std::optional<int> status;
    std::optional<QString> retryAfter;
    bool unreachable = false;
    // Holds the HTTP client through the await, even if this object is destroyed meanwhile.
    const std::shared_ptr<HttpClient> http = httpClient_;
    try {
        auto request = http->get(std::move(path), std::move(query), std::move(options));
        const HttpResponse response = co_await std::move(request);
        answer = syncAnswerOf(response.json());
    } catch (const HttpClientException& failure) {
        if (failure.kind() == HttpFailureKind::badResponse && failure.response()) {
            status = failure.response()->statusCode;
            retryAfter = failure.response()->singleHeader(QStringLiteral("retry-after"));
        }
        // A receive timeout without a response counts as unreachable, so the next poll follows in
        // 2 or 3 s instead of backing off up to 64 s.
        unreachable = !failure.response() && syncFailureNeverReachedTheService(failure.kind());
    } catch (...) {
        // A format error or any other failure only sets the next delay.
    }
    // The guard has to be tested first, because the other two conditions read members of an object
    // that may be gone.
    if (!self || !running_ || generation != generation_) {
        co_return;
    }
    if (inFlight_ == token) {
        inFlight_.reset();
    }

    if (!answer) {
        failureCount_ = std::clamp(failureCount_ + 1, 1, 6);
        scheduleNext(generation, unreachable ? syncPollDelayWhileUnreachable(failureCount_)
                                             : syncPollDelayAfterFailure(failureCount_, status, retryAfter));
        co_return;
    }
    SyncDomainSet changed;
    // After a reset or any failure the listed names aren't relied on, and every known domain is
    // reported. pause leaves failureCount_ as it is, so this also holds for the first good answer
    // after a resume.
    if (answer->resetRequired || failureCount_ > 0) {
        changed = knownSyncDomains();
    } else {
        for (const QString& domain : answer->changedDomains) {
            if (knownSyncDomains().contains(domain)) {
                changed.insert(domain);
            }
        }
    }
    cursor_ = answer->cursor;
    failureCount_ = 0;
    if (!changed.empty()) {
        // The callback may pause or destroy this client, so a local copy is called and the guard
        // is tested again before anything is scheduled.
        const ChangedDomains onChanged = onChanged_;
        onChanged(changed);
        if (!self || !running_ || generation != generation_) {
            co_return;
        }
    }
    scheduleNext(generation, syncPollDelayAfterAnswer);
}

void ForegroundSyncClient::scheduleNext(quint64 generation, std::chrono::milliseconds delay) {
    // The generation is captured here, so a callback left over from an ended run returns at poll's
    // first check.
    nextPoll_ = timers_->start(delay, [this, generation] {
        auto polling = poll(generation);
        Q_UNUSED(polling);
    });
}

}  // namespace verdane
