/*
 * Lets a plain test function wait for a coroutine: an inner coroutine catches whatever the task
 * throws and returns it as a value, so the wait ends normally and the exception is rethrown on the
 * caller's stack.
 */
#pragma once
// Runs a task to completion from a test and rethrows its exception here.
// (QCoro::waitFor never returns when the awaited task throws.)
#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace verdane::test {

template <typename T>
T awaitResult(QCoro::Task<T>&& task) {
    auto capture = [](QCoro::Task<T> inner) -> QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> {
        try {
            co_return std::pair<std::optional<T>, std::exception_ptr>{co_await std::move(inner), nullptr};
        } catch (...) {
            co_return std::pair<std::optional<T>, std::exception_ptr>{std::nullopt, std::current_exception()};
        }
    };
    auto [value, error] = QCoro::waitFor(capture(std::move(task)));
    if (error) {
        std::rethrow_exception(error);
    }
    // Without an error the optional is filled, since only the catch branch leaves it empty.
    return std::move(*value);
}

// Stands in for the pair above when there is no value; a null error means success.
struct TaskOutcome {
    std::exception_ptr error;
};

inline void awaitResult(QCoro::Task<>&& task) {
    auto capture = [](QCoro::Task<> inner) -> QCoro::Task<TaskOutcome> {
        try {
            co_await std::move(inner);
        } catch (...) {
            co_return TaskOutcome{std::current_exception()};
        }
        co_return TaskOutcome{};
    };
    if (TaskOutcome outcome = QCoro::waitFor(capture(std::move(task))); outcome.error) {
        std::rethrow_exception(outcome.error);
    }
}

}  // namespace verdane::test
