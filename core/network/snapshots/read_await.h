#pragma once
// A coroutine's wait for a task that the waiter may stop waiting for, and
// whose waiter is resumed by a function of the caller's choosing. The task is
// never destroyed early: it runs on to its end even when nobody waits any more.
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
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
    using Resumer = std::function<void(std::coroutine_handle<>)>;

    explicit Completion(Resumer resumer = {}) : resumer_(std::move(resumer)) {}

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
            if (resumer_) {
                resumer_(waiter);
            } else {
                waiter.resume();
            }
        }
    }

    // Awaited once by the waiter.
    auto wait() {
        struct Awaiter {
            Completion* completion;
            bool await_ready() const noexcept { return completion->settled_; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { completion->waiter_ = waiter; }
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
    Resumer resumer_;
    bool settled_ = false;
    std::optional<Stored> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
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

// Calls `fn` and awaits its task, keeping `fn` (and so what a coroutine lambda
// captured) alive until that task ends, even when nobody waits for it any more.
template <typename Fn>
auto invokeOwned(Fn fn) -> decltype(fn()) {
    auto task = fn();
    co_return co_await std::move(task);
}

}  // namespace verdane::detail
