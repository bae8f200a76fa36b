#pragma once
// Timers as a service, so that code which waits seconds or minutes between
// steps (polls, back-off, periodic work) can be driven by a test clock. The
// handle owns the wait: dropping or cancelling it means the action never runs.
#include <chrono>
#include <functional>
#include <memory>

namespace verdane {

class PendingTimer {
public:
    virtual ~PendingTimer() = default;
    // The action has neither run nor been cancelled.
    virtual bool active() const = 0;
    virtual void cancel() = 0;
};

class OneShotTimers {
public:
    virtual ~OneShotTimers() = default;
    // Runs `action` once on this thread after `delay`, unless the handle is cancelled or destroyed first.
    virtual std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

// The event loop's timers.
std::shared_ptr<OneShotTimers> systemOneShotTimers();

// A periodic action over one-shot timers: re-armed after every run until stopped or destroyed.
class RepeatingTimer {
public:
    RepeatingTimer(std::shared_ptr<OneShotTimers> timers, std::chrono::milliseconds interval,
                   std::function<void()> action);
    void start();
    void stop();
    bool active() const { return pending_ && pending_->active(); }

private:
    void arm();

    std::shared_ptr<OneShotTimers> timers_;
    std::chrono::milliseconds interval_;
    std::function<void()> action_;
    std::unique_ptr<PendingTimer> pending_;
};

}  // namespace verdane
