#include "core/utils/timer_wait.h"

#include <coroutine>

namespace verdane {
namespace {

struct TimerAwaiter {
    std::shared_ptr<OneShotTimers> timers;
    std::chrono::milliseconds delay;
    // Shared, so that a copy of the awaiter keeps the same wait.
    std::shared_ptr<std::unique_ptr<PendingTimer>> pending = std::make_shared<std::unique_ptr<PendingTimer>>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { *pending = timers->start(delay, [handle] { handle.resume(); }); }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> timerWait(std::shared_ptr<OneShotTimers> timers, std::chrono::milliseconds delay) {
    TimerAwaiter waiting{std::move(timers), delay};
    co_await waiting;
}

}  // namespace verdane
