#pragma once
// Awaiting work on the database worker from a coroutine on the UI thread:
// the coroutine suspends, the worker runs the work, and the coroutine resumes
// on the UI thread with the result or the exception, inside the task context
// it suspended in.
#include "core/database/database_worker.h"
#include "core/platform/task_context.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <optional>
#include <type_traits>

namespace verdane {

class DatabaseSession;

namespace detail {

template <typename R>
struct CallResult {
    std::optional<R> value;
    void take(auto& work, DatabaseSession& session) { value.emplace(work(session)); }
    R get() { return std::move(*value); }
};
template <>
struct CallResult<void> {
    void take(auto& work, DatabaseSession& session) { work(session); }
    void get() {}
};

template <typename R, typename F>
class CallJob final : public DatabaseJob {
public:
    CallJob(F work, CallResult<R>& result, std::exception_ptr& error, std::coroutine_handle<>& waiter,
            std::shared_ptr<TaskContext> context)
        : work_(std::move(work)), result_(result), error_(error), waiter_(waiter), context_(std::move(context)) {}
    void run(DatabaseSession& session) override {
        try {
            result_.take(work_, session);
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    void fail(std::exception_ptr error) override { error_ = std::move(error); }
    void finish() override {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiter = waiter_, context = std::move(context_)] { TaskContext::resume(context, waiter); },
            Qt::QueuedConnection);
    }

private:
    F work_;
    CallResult<R>& result_;
    std::exception_ptr& error_;
    std::coroutine_handle<>& waiter_;
    std::shared_ptr<TaskContext> context_;
};

}  // namespace detail

// co_await DatabaseCall<R, F>(worker, work): R is what work(session) returns.
template <typename R, typename F>
class DatabaseCall {
public:
    DatabaseCall(DatabaseWorker& worker, F work) : worker_(worker), work_(std::move(work)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        waiter_ = waiter;
        worker_.post(std::make_unique<detail::CallJob<R, F>>(std::move(work_), result_, error_, waiter_,
                                                             TaskContext::current()));
    }
    R await_resume() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        return result_.get();
    }

private:
    DatabaseWorker& worker_;
    F work_;
    detail::CallResult<R> result_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};

}  // namespace verdane
