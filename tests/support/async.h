#pragma once
// Runs coroutines to completion from a test by spinning the event loop.
// (Tests may spin loops; application code never does.)
//
//   const Page page = await(repository->load());          // fails the test after 30 s
//   auto first = startTask(sessions->refreshIfNeeded());  // several at once
//   auto second = startTask(sessions->refreshIfNeeded());
//   finish(first);
//   finish(second);
//   EXPECT_FALSE(first.error());
//
// A wait never hangs: a task that has not ended after `awaitDeadline` throws,
// naming the line that waited for it, and the test fails there. The task runs
// on unobserved; what it leaves behind is kept by the handle's shared state.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace verdane::test {

inline constexpr std::chrono::seconds awaitDeadline{30};

namespace detail {

struct Unit {};

template <typename T>
struct TaskOutcome {
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

inline QCoro::Task<> capture(QCoro::Task<> task, std::shared_ptr<TaskOutcome<Unit>> outcome) {
    try {
        co_await std::move(task);
        outcome->value.emplace();
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Spins until `done` holds; throws once the deadline passes.
inline void spinUntilDone(const bool& done, const std::source_location& where) {
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
    deadline.start(awaitDeadline);
    while (!done && !expired) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!done) {
        throw std::runtime_error("the task awaited at " + std::string(where.file_name()) + ":" +
                                 std::to_string(where.line()) + " did not end within " +
                                 std::to_string(awaitDeadline.count()) + " s");
    }
}

}  // namespace detail

// A task started by the test and running on while the test does more.
template <typename T>
class StartedTask {
public:
    using Value = std::conditional_t<std::is_void_v<T>, detail::Unit, T>;

    explicit StartedTask(QCoro::Task<T>&& task)
        : outcome_(std::make_shared<detail::TaskOutcome<Value>>()), runner_(detail::capture(std::move(task), outcome_)) {}

    bool done() const { return outcome_->done; }
    std::exception_ptr error() const { return outcome_->error; }
    // The value of a task that ended without an error.
    const std::optional<Value>& value() const { return outcome_->value; }
    Value take() { return std::move(*outcome_->value); }

private:
    template <typename U>
    friend void finish(StartedTask<U>& started, std::source_location where);

    std::shared_ptr<detail::TaskOutcome<Value>> outcome_;
    QCoro::Task<> runner_;
};

template <typename T>
StartedTask<T> startTask(QCoro::Task<T>&& task) {
    return StartedTask<T>(std::move(task));
}

// Waits until the started task has ended (throws after the deadline); its error stays in the handle.
template <typename T>
void finish(StartedTask<T>& started, std::source_location where = std::source_location::current()) {
    detail::spinUntilDone(started.outcome_->done, where);
}

template <typename T>
T await(QCoro::Task<T>&& task, std::source_location where = std::source_location::current()) {
    StartedTask<T> started(std::move(task));
    finish(started, where);
    if (started.error()) {
        std::rethrow_exception(started.error());
    }
    return started.take();
}

inline void await(QCoro::Task<>&& task, std::source_location where = std::source_location::current()) {
    StartedTask<void> started(std::move(task));
    finish(started, where);
    if (started.error()) {
        std::rethrow_exception(started.error());
    }
}

// Runs what is queued (layouts, repaints, deferred deletes, zero-length
// timers, queued signals) until a round finds nothing to do. For checks that
// something did not happen: whatever was under way has had its turn.
inline void runPendingEvents() {
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
            return;
        }
    }
}

// Spins the event loop (deferred deletes included) until `condition` holds or
// `timeoutMs` passes; returns the condition.
template <typename Condition>
bool spinUntil(Condition condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // deleteLater() only runs from a top-level loop; tests have none.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

}  // namespace verdane::test
