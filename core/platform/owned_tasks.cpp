#include "core/platform/owned_tasks.h"

#include "core/platform/logging.h"
#include "core/platform/task_context.h"

#include <coroutine>
#include <utility>
#include <vector>

namespace verdane {

struct OwnedTasks::State {
    int running = 0;
    // Who awaits idle(), with the context each suspended in.
    std::vector<std::pair<std::coroutine_handle<>, std::shared_ptr<TaskContext>>> idleWaiters;
};

QCoro::Task<> OwnedTasks::waitUntilIdle(std::shared_ptr<State> state) {
    struct IdleWait {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->running == 0; }
        void await_suspend(std::coroutine_handle<> waiter) {
            state->idleWaiters.emplace_back(waiter, TaskContext::current());
        }
        void await_resume() const noexcept {}
    };
    IdleWait wait{std::move(state)};
    co_await wait;
}

OwnedTasks::OwnedTasks() : state_(std::make_shared<State>()) {}

// Running tasks keep the state; the holder only lets go of it.
OwnedTasks::~OwnedTasks() = default;

QCoro::Task<> OwnedTasks::idle() const { return waitUntilIdle(state_); }

int OwnedTasks::running() const { return state_->running; }

void OwnedTasks::began(State& state) { ++state.running; }

void OwnedTasks::ended(std::shared_ptr<State> state) {
    if (--state->running > 0) {
        return;
    }
    // A waiter that resumes may start a task of this holder: the waiters after
    // it wait on for that one.
    auto waiters = std::exchange(state->idleWaiters, {});
    for (std::size_t i = 0; i < waiters.size(); ++i) {
        if (state->running > 0) {
            state->idleWaiters.insert(state->idleWaiters.end(), waiters.begin() + static_cast<std::ptrdiff_t>(i),
                                      waiters.end());
            return;
        }
        TaskContext::resume(waiters[i].second, waiters[i].first);
    }
}

void OwnedTasks::report(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& failure) {
        qCWarning(lcPlatform) << "A task ended with an error:" << failure.what();
    } catch (...) {
        qCWarning(lcPlatform) << "A task ended with an error of no known kind";
    }
}

}  // namespace verdane
