/*
 * Implements the timer service on Qt's event loop and builds the repeating timer on top of it.
 * Each start gives a handle that owns its own QTimer, so destroying the handle ends the wait. The
 * repeating timer holds the handle of its current wait and replaces it from inside that handle's
 * own action.
 */
#include "core/utils/one_shot_timers.h"

#include <QTimer>

namespace verdane {

namespace {

class QtPendingTimer : public PendingTimer {
public:
    QtPendingTimer(std::chrono::milliseconds delay, std::function<void()> action) : action_(std::move(action)) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The action may destroy this handle; take it out first.
            std::function<void()> action = std::exchange(action_, {});
            if (action) {
                action();
            }
        });
        timer_.start(delay);
    }
    bool active() const override { return timer_.isActive(); }
    void cancel() override {
        timer_.stop();
        // Frees whatever the action captured now, not when the handle goes.
        action_ = {};
    }

private:
    QTimer timer_;
    std::function<void()> action_;
};

class SystemOneShotTimers : public OneShotTimers {
public:
    std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> action) override {
        return std::make_unique<QtPendingTimer>(delay, std::move(action));
    }
};

}  // namespace

std::shared_ptr<OneShotTimers> systemOneShotTimers() {
    static const std::shared_ptr<OneShotTimers> timers = std::make_shared<SystemOneShotTimers>();
    return timers;
}

RepeatingTimer::RepeatingTimer(std::shared_ptr<OneShotTimers> timers, std::chrono::milliseconds interval,
                               std::function<void()> action)
    : timers_(std::move(timers)), interval_(interval), action_(std::move(action)) {}

void RepeatingTimer::start() {
    if (!active()) {
        arm();
    }
}

void RepeatingTimer::stop() { pending_.reset(); }

void RepeatingTimer::arm() {
    pending_ = timers_->start(interval_, [this] {
        // Arming comes first so that the action can call stop() and have it cancel the next run;
        // in the other order the timer would be armed again afterwards.
        arm();
        action_();
    });
}

}  // namespace verdane
