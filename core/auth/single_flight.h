#pragma once
// One run of an operation shared by every caller that asks while it runs:
// the first caller starts it, later callers wait for the same outcome (value
// or failure). A key tells runs apart: a caller with another key starts a new
// run. Waiters are resumed from the event loop, one after another; each gets a
// copy of the value but the last, which takes it, so nothing of a finished run
// is kept (or copied, or freed later by the next run) once its callers have it.
// moc need not follow this one into the standard coroutine headers it cannot parse.
#ifndef Q_MOC_RUN
#include "core/platform/task_context.h"
#endif

#include <QString>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace verdane {

template <typename T>
class SingleFlight {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct Run {
        QString key;
        bool done = false;
        int unclaimed = 0;  // waits that have not taken their outcome yet
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::pair<std::coroutine_handle<>, std::shared_ptr<TaskContext>>> waiters;

        void finish() {
            done = true;
            for (auto& [waiter, context] : std::exchange(waiters, {})) {
                TaskContext::resumeLater(std::move(context), waiter);
            }
        }
    };

    struct Awaiter {
        std::shared_ptr<Run> run;
        bool await_ready() const noexcept { return run->done; }
        void await_suspend(std::coroutine_handle<> handle) {
            run->waiters.emplace_back(handle, TaskContext::current());
        }
        void await_resume() const {}
    };

    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Run> run) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                run->value = true;
            } else {
                run->value = co_await std::move(task);
            }
        } catch (...) {
            run->error = std::current_exception();
        }
        run->finish();
    }

    static QCoro::Task<T> wait(std::shared_ptr<Run> run) {
        // Named first: this compiler mishandles awaiting a temporary that owns resources.
        ++run->unclaimed;
        Awaiter awaiter{run};
        co_await awaiter;
        const bool last = --run->unclaimed == 0;
        if (run->error) {
            std::rethrow_exception(run->error);
        }
        if constexpr (!std::is_void_v<T>) {
            if (last) {
                T value = std::move(*run->value);
                run->value.reset();
                co_return value;
            }
            // A copy: the waiters still to come get the value too.
            T value = *run->value;
            co_return value;
        }
    }

public:
    // Whether a run with this key is under way.
    bool running(const QString& key = {}) const { return current_ && !current_->done && current_->key == key; }
    bool runningAny() const { return current_ && !current_->done; }
    const QString* runningKey() const { return runningAny() ? &current_->key : nullptr; }

    // Joins the run of `key` under way, or starts one with `start`.
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> start, QString key = {}) {
        if (!running(key)) {
            auto fresh = std::make_shared<Run>();
            fresh->key = std::move(key);
            current_ = fresh;
            auto driving = drive(start(), fresh);
            Q_UNUSED(driving);
        }
        return wait(current_);
    }

    // Waits for the run under way (call only while one runs).
    QCoro::Task<T> joinRunning() { return wait(current_); }

private:
    std::shared_ptr<Run> current_;
};

// A one-time event that any number of coroutines can wait for, before or after it happened.
class Completion {
    struct State {
        bool done = false;
        std::vector<std::pair<std::coroutine_handle<>, std::shared_ptr<TaskContext>>> waiters;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) {
            state->waiters.emplace_back(handle, TaskContext::current());
        }
        void await_resume() const noexcept {}
    };
    static QCoro::Task<> waitFor(std::shared_ptr<State> state) {
        Awaiter awaiter{state};
        co_await awaiter;
    }

public:
    bool done() const { return state_->done; }
    void complete() {
        if (state_->done) {
            return;
        }
        state_->done = true;
        for (auto& [waiter, context] : std::exchange(state_->waiters, {})) {
            TaskContext::resumeLater(std::move(context), waiter);
        }
    }
    QCoro::Task<> wait() const { return waitFor(state_); }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace verdane
