/*
 * Delivers queued drafts one after another in passes, each started by a timer. Resuming, a change
 * of the drafts, a returning connection and the end of a pass all go through schedule(), which
 * starts drain() after a delay or, while a pass runs, notes that another is wanted. A failed draft
 * gets a retry time of its own, and the pass ends by arming the timer for the earliest one.
 * Pausing cancels the delivery under way but can be undone; disposing is final.
 */
#include "features/inspirations/application/inspiration_sync.h"

#include "core/di/guard.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/logging.h"
#include "core/platform/settled.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"

#include <QDateTime>

#include <algorithm>

namespace verdane {
namespace {

constexpr std::chrono::milliseconds syncBaseDelay{3000};
constexpr std::chrono::milliseconds syncMaxDelay{30000};
constexpr std::chrono::milliseconds syncRerunDelay{50};

}  // namespace

InspirationSync::InspirationSync(std::shared_ptr<InspirationDrafts> drafts,
                                 std::shared_ptr<OneShotTimers> timers, Clock clock)
    : drafts_(std::move(drafts)), timers_(std::move(timers)), clock_(std::move(clock)) {}

InspirationSync::~InspirationSync() { dispose(); }

// Doubles the base for each further failure and caps the result: 1 failure gives 3 s, 2 give 6 s,
// 4 give 24 s, and 5 would give 48 s but yield 30 s. The exponent is held between 0 and 5, so a
// count of 0 acts like 1 and a large count cannot overflow the shift.
std::chrono::milliseconds InspirationSync::backoff(int failures) {
    const int exponent = std::min(std::max(failures, 1) - 1, 5);
    return std::min(syncBaseDelay * (1 << exponent), syncMaxDelay);
}

qint64 InspirationSync::now() const { return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch(); }

std::optional<qint64> InspirationSync::retryAt(const QString& localId) const {
    const auto found = retryTimes_.constFind(localId);
    return found == retryTimes_.constEnd() ? std::nullopt : std::optional(*found);
}

// Forgets the retry times, so drafts that were waiting are due at once, but keeps the failure
// counts, so the next failure of a draft goes on with the longer wait.
void InspirationSync::resume() {
    if (disposed_ || active_) {
        return;
    }
    active_ = true;
    retryTimes_.clear();
    // The subscription outlives a pause, and subscribing on every resume would add a second
    // watcher. Changes that arrive while paused are dropped by schedule().
    if (!subscribed_) {
        subscribed_ = true;
        watch_ = drafts_->watchDrafts(this, [this] { schedule(std::chrono::milliseconds(0)); });
    }
    schedule(std::chrono::milliseconds(0));
}

// Clears the active flag before cancelling, so that drain() takes the resulting error for a pause
// and does not count it as a failure of the draft.
void InspirationSync::pause() {
    active_ = false;
    timer_.reset();
    if (inFlight_) {
        inFlight_->cancel(QStringLiteral("Inspiration sync paused"));
    }
}

// Acts only after a delivery failed for lack of a network. Other calls return early, so ordinary
// successful answers don't cut short the waits of drafts that failed for another reason.
void InspirationSync::connectionAvailable() {
    if (!active_ || !waitingForConnection_) {
        return;
    }
    waitingForConnection_ = false;
    retryTimes_.clear();
    schedule(std::chrono::milliseconds(0));
}

void InspirationSync::dispose() {
    if (disposed_) {
        return;
    }
    // pause() comes first to drop the timer and cancel the delivery; the flag then keeps resume()
    // from starting anything again.
    pause();
    disposed_ = true;
    QObject::disconnect(watch_);
}

void InspirationSync::schedule(std::chrono::milliseconds delay) {
    if (!active_ || disposed_) {
        return;
    }
    // A second pass must not run beside the first, or a draft could be sent twice. The requested
    // delay is dropped here, and the running pass schedules its successor itself.
    if (draining_) {
        rerunRequested_ = true;
        return;
    }
    timer_ = timers_->start(delay, [this] {
        auto running = drain();
        Q_UNUSED(running);
    });
}

QCoro::Task<> InspirationSync::drain() {
    if (!active_ || disposed_ || draining_) {
        co_return;
    }
    // This object may be destroyed while the coroutine is suspended, so the guard is tested after
    // each wait before a member is touched. The local copy keeps the drafts object alive
    // meanwhile.
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationDrafts> deliveries = drafts_;
    draining_ = true;
    rerunRequested_ = false;
    bool unexpected = false;
    try {
        auto reading = deliveries->drafts();
        const std::vector<Json> drafts = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        QStringList queued;
        for (const Json& draft : drafts) {
            if (draft.value("syncState", Json()) == Json("queued") && draft.value("localId", Json()).is_string()) {
                queued << json::toQt(draft["localId"].get<std::string>());
            }
        }
        // Retry times and failure counts of drafts that are no longer queued are dropped, so a
        // draft queued again later starts afresh.
        for (auto it = retryTimes_.begin(); it != retryTimes_.end();) {
            it = queued.contains(it.key()) ? std::next(it) : retryTimes_.erase(it);
        }
        for (auto it = failures_.begin(); it != failures_.end();) {
            it = queued.contains(it.key()) ? std::next(it) : failures_.erase(it);
        }
        const auto due = [this](const QString& localId) {
            const auto at = retryAt(localId);
            return !at || *at <= now();
        };
        // The next due draft's delivery, begun by the commit that settled the one before it.
        std::shared_ptr<StartedDraftDelivery> started;
        for (qsizetype index = 0; index < queued.size(); ++index) {
            const QString localId = queued[index];
            if (!active_ || disposed_) {
                break;
            }
            if (!due(localId)) {
                continue;
            }
            // Finds the next draft that is due now, skipping those still waiting. With A, B and C
            // queued and B waiting, A is delivered with C named as its successor.
            const auto later = std::find_if(queued.cbegin() + index + 1, queued.cend(), due);
            const std::optional<QString> next = later == queued.cend() ? std::nullopt : std::optional(*later);
            const auto token = std::make_shared<CancelToken>();
            inFlight_ = token;
            auto syncing = settled(deliveries->syncDraftThen(localId, token, std::move(started), next));
            Settled<DraftDelivered> delivered = co_await std::move(syncing);
            if (!self) {
                co_return;
            }
            if (!delivered.error) {
                // The successor's delivery may already have begun; it is handed to the next
                // syncDraftThen() call. After a failure nothing is handed on.
                started = std::move(delivered.value->next);
                retryTimes_.remove(localId);
                failures_.remove(localId);
            } else {
                // An error after a pause or disposal most likely comes from the cancelled token,
                // so it leaves no failure count and no retry time.
                if (!active_ || disposed_) {
                    if (inFlight_ == token) {
                        inFlight_.reset();
                    }
                    break;
                }
                const int count = failures_.value(localId) + 1;
                failures_.insert(localId, count);
                retryTimes_.insert(localId, now() + backoff(count).count());
                // Rethrown just to learn its type. A network failure without a status code also
                // arms connectionAvailable(); other errors simply wait for their retry time.
                try {
                    std::rethrow_exception(delivered.error);
                } catch (const UserApiException& error) {
                    if (error.errorCode() == QStringLiteral("NETWORK_UNAVAILABLE") && !error.statusCode()) {
                        waitingForConnection_ = true;
                    }
                } catch (...) {
                }
            }
            if (inFlight_ == token) {
                inFlight_.reset();
            }
        }
    } catch (...) {
        qCWarning(lcFeatures) << "Inspiration sync pass failed; the next one follows in 30 s";
        unexpected = true;
    }
    if (!self) {
        co_return;
    }
    draining_ = false;
    if (!active_ || disposed_) {
        co_return;
    }
    // One follow-up is chosen, the most pressing reason first. A rerun may ignore the retry times
    // because that pass looks at them again at its own end.
    if (unexpected) {
        schedule(syncMaxDelay);
    } else if (rerunRequested_) {
        schedule(syncRerunDelay);
    } else if (!retryTimes_.isEmpty()) {
        const qint64 earliest = *std::min_element(retryTimes_.cbegin(), retryTimes_.cend());
        // With the earliest retry at 10000 and the clock at 7500 the wait is 2500 ms; a time
        // already past gives 0 rather than a negative delay.
        schedule(std::chrono::milliseconds(std::max<qint64>(0, earliest - now())));
    }
}

}  // namespace verdane
