#pragma once
// A coroutine's wait for a task that the waiter may stop waiting for. The
// waiter resumes inside the task context it suspended in (see
// core/platform/task_context.h). The task is never destroyed early: it runs
// on to its end even when nobody waits any more.
#include "core/platform/task_context.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace verdane::detail {

template <typename T>
class Completion {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool settled() const { return settled_; }

    // Completes the wait with the task's outcome or with `error`; the first call wins.
    void settle(std::optional<Stored> value, std::exception_ptr error) {
        if (settled_) {
            return;
        }
        settled_ = true;
        value_ = std::move(value);
        error_ = std::move(error);
        if (auto waiter = std::exchange(waiter_, {})) {
            TaskContext::resume(std::exchange(context_, {}), waiter);
        }
    }

    // Awaited once by the waiter.
    auto wait() {
        struct Awaiter {
            Completion* completion;
            bool await_ready() const noexcept { return completion->settled_; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept {
                completion->waiter_ = waiter;
                completion->context_ = TaskContext::current();
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    T take() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*value_);
        }
    }

private:
    bool settled_ = false;
    std::optional<Stored> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
    std::shared_ptr<TaskContext> context_;
};

// Runs `task` to its end and settles `completion` with its outcome. The task
// keeps the completion alive, so a waiter that has gone leaves nothing dangling.
template <typename T>
QCoro::Task<> settleWith(std::shared_ptr<Completion<T>> completion, QCoro::Task<T> task) {
    std::optional<typename Completion<T>::Stored> value;
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace();
        } else {
            auto result = co_await std::move(task);
            value.emplace(std::move(result));
        }
    } catch (...) {
        error = std::current_exception();
    }
    completion->settle(std::move(value), std::move(error));
}

// Awaits `task` and resumes inside the task context current now.
template <typename T>
QCoro::Task<T> carried(QCoro::Task<T> task) {
    auto completion = std::make_shared<Completion<T>>();
    settleWith<T>(completion, std::move(task));
    auto waiting = completion->wait();
    co_await waiting;
    co_return completion->take();
}

// Calls `fn` and awaits its task, keeping `fn` (and so what a coroutine lambda
// captured) alive until that task ends, even when nobody waits for it any more.
template <typename Fn>
auto invokeOwned(Fn fn) -> decltype(fn()) {
    auto task = fn();
    co_return co_await std::move(task);
}

}  // namespace verdane::detail
