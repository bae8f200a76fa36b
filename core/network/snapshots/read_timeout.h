#pragma once
// Waiting for a task at most for a time limit. When the limit passes the wait
// fails (with TimeoutException unless the caller makes another error); the task
// itself is not stopped and its late outcome is dropped, so cancel its requests
// separately when that matters. The task may outlive its caller, so it must
// own (not borrow) what it touches.
#include "core/network/snapshots/read_await.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace verdane {

// The time limit of an asynchronous wait passed.
class TimeoutException : public std::exception {
public:
    explicit TimeoutException(std::chrono::milliseconds limit);
    std::chrono::milliseconds limit() const { return limit_; }
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::chrono::milliseconds limit_;
    std::string what_;
};

namespace detail {

// The timer lives as long as the task runs, so it is never destroyed inside its own signal.
template <typename T>
struct TimedCompletion : Completion<T> {
    QTimer timer;
};

}  // namespace detail

template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit,
                           std::function<std::exception_ptr()> timeoutError = {}) {
    auto completion = std::make_shared<detail::TimedCompletion<T>>();
    completion->timer.setSingleShot(true);
    QObject::connect(
        &completion->timer, &QTimer::timeout, &completion->timer, [raw = completion.get(), limit, timeoutError] {
            raw->settle(std::nullopt, timeoutError ? timeoutError() : std::make_exception_ptr(TimeoutException(limit)));
        });
    completion->timer.start(limit);
    detail::settleWith<T>(completion, std::move(task));
    auto waiting = completion->wait();
    co_await std::move(waiting);
    completion->timer.stop();
    co_return completion->take();
}

}  // namespace verdane
