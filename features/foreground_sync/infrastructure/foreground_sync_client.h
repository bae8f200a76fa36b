#pragma once
// Keeps one signed-in account's open views fresh while the app is in the
// foreground: long-polls the service's change feed and hands the names of the
// domains that changed to its owner. It never reads the changed data itself.
// One request at a time: a poll is either in flight or waiting on its timer.
#include "core/di/guard.h"
#include "core/utils/one_shot_timers.h"
#include "features/foreground_sync/domain/sync_domains.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class CancelToken;
class HttpClient;

class ForegroundSyncClient {
public:
    using ChangedDomains = std::function<void(const SyncDomainSet&)>;

    ForegroundSyncClient(std::shared_ptr<HttpClient> httpClient, QString userId, ChangedDomains onChanged,
                         std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~ForegroundSyncClient();
    ForegroundSyncClient(const ForegroundSyncClient&) = delete;
    ForegroundSyncClient& operator=(const ForegroundSyncClient&) = delete;

    // Starts polling from "/sync/changes" (no cursor); nothing for a guest or an empty user id, or when running.
    void resume();
    // Stops: the request in flight is cancelled and its answer, whenever it comes, is ignored.
    void pause();

    bool running() const { return running_; }
    const QString& userId() const { return userId_; }
    const std::optional<QString>& cursor() const { return cursor_; }
    int failureCount() const { return failureCount_; }
    const Liveness& liveness() const { return liveness_; }

private:
    QCoro::Task<> poll(quint64 generation);
    void scheduleNext(quint64 generation, std::chrono::milliseconds delay);

    std::shared_ptr<HttpClient> httpClient_;
    QString userId_;
    ChangedDomains onChanged_;
    std::shared_ptr<OneShotTimers> timers_;
    std::optional<QString> cursor_;
    bool running_ = false;
    quint64 generation_ = 0;
    int failureCount_ = 0;
    std::unique_ptr<PendingTimer> nextPoll_;
    std::shared_ptr<CancelToken> inFlight_;
    Liveness liveness_;
};

}  // namespace verdane
