#pragma once
// The background delivery of queued inspiration drafts of one account:
// each queued draft goes through `syncDraft` in turn; a failing one waits
// 3, 6, 12, 24 and then 30 s before its next attempt, the others go on. It
// runs only while resumed (the app in the foreground), stops at once when
// paused, and after a failure of the network starts again as soon as the
// service answers the same user (`connectionAvailable`).
#include "core/network/http/cancel_token.h"
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class InspirationDrafts;

class InspirationSync : public QObject {
    Q_OBJECT
public:
    // Epoch milliseconds of the local clock.
    using Clock = std::function<qint64()>;

    InspirationSync(std::shared_ptr<InspirationDrafts> drafts,
                    std::shared_ptr<OneShotTimers> timers = systemOneShotTimers(), Clock clock = {});
    ~InspirationSync() override;

    void resume();
    void pause();
    void connectionAvailable();
    void dispose();

    bool active() const { return active_; }
    bool waitingForConnection() const { return waitingForConnection_; }
    bool passRunning() const { return draining_; }
    std::optional<qint64> retryAt(const QString& localId) const;
    int failures(const QString& localId) const { return failures_.value(localId); }

    // The wait after the n-th consecutive failure (n from 1).
    static std::chrono::milliseconds backoff(int failures);

private:
    void schedule(std::chrono::milliseconds delay);
    QCoro::Task<> drain();
    qint64 now() const;

    std::shared_ptr<InspirationDrafts> drafts_;
    std::shared_ptr<OneShotTimers> timers_;
    Clock clock_;
    QHash<QString, qint64> retryTimes_;
    QHash<QString, int> failures_;
    QMetaObject::Connection watch_;
    bool subscribed_ = false;
    std::unique_ptr<PendingTimer> timer_;
    std::shared_ptr<CancelToken> inFlight_;
    bool active_ = false;
    bool disposed_ = false;
    bool draining_ = false;
    bool rerunRequested_ = false;
    bool waitingForConnection_ = false;
};

}  // namespace verdane
