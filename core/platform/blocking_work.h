#pragma once
// Runs blocking work (file I/O, locks, crypto) on a worker thread and resumes
// the awaiting coroutine on its own thread. Exceptions thrown by the work are
// carried back and rethrown at the co_await.
//
// The waiter's thread is woken once per result: the worker posts one event
// that resumes the waiter, or none when the work ended before the waiter
// suspended. The result is moved to the waiter, never copied, and the work
// (with what it captured) is released on the worker before the waiter resumes.
#include <QAbstractEventDispatcher>
#include <QCoroTask>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace verdane {
namespace detail {

// What the work gave, once it gave it: its value, or a mark for work without one.
template <typename Result>
using BlockingValue = std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>>;

// Where the work leaves its outcome for the waiter. Whichever of the two comes
// second goes on: a waiter that finds the outcome there does not suspend, and
// work that finds the waiter suspended resumes it through the event loop of
// the waiter's thread, by a call queued on that thread's event dispatcher.
template <typename Result>
class BlockingHandoff {
public:
    explicit BlockingHandoff(QAbstractEventDispatcher* waiterLoop) : waiterLoop_(waiterLoop) {}

    // On the worker, once: the outcome of the work.
    void finish(BlockingValue<Result> value, std::exception_ptr error) {
        value_ = std::move(value);
        error_ = std::move(error);
        if (stage_.exchange(Stage::finished, std::memory_order_acq_rel) == Stage::waiting) {
            QMetaObject::invokeMethod(waiterLoop_, [waiter = waiter_] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    // Awaited once by the waiter.
    auto wait() {
        struct Awaiter {
            BlockingHandoff* handoff;
            bool await_ready() const noexcept {
                return handoff->stage_.load(std::memory_order_acquire) == Stage::finished;
            }
            // False (go on at once) when the work finished meanwhile.
            bool await_suspend(std::coroutine_handle<> waiter) noexcept {
                handoff->waiter_ = waiter;
                Stage expected = Stage::working;
                return handoff->stage_.compare_exchange_strong(expected, Stage::waiting, std::memory_order_acq_rel);
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    Result take() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*value_);
        }
    }

private:
    enum class Stage { working, waiting, finished };

    QAbstractEventDispatcher* waiterLoop_ = nullptr;
    std::atomic<Stage> stage_{Stage::working};
    std::coroutine_handle<> waiter_;
    BlockingValue<Result> value_;
    std::exception_ptr error_;
};

// The pool's job: runs the work, releases it, then hands the outcome over.
template <typename Work>
class BlockingJob final : public QRunnable {
public:
    using Result = std::invoke_result_t<Work>;

    BlockingJob(Work work, std::shared_ptr<BlockingHandoff<Result>> handoff)
        : work_(std::move(work)), handoff_(std::move(handoff)) {}

    void run() override {
        BlockingValue<Result> value;
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<Result>) {
                (*work_)();
                value.emplace(true);
            } else {
                value.emplace((*work_)());
            }
        } catch (...) {
            error = std::current_exception();
        }
        work_.reset();
        handoff_->finish(std::move(value), std::move(error));
    }

private:
    std::optional<Work> work_;
    std::shared_ptr<BlockingHandoff<Result>> handoff_;
};

template <typename Result>
QCoro::Task<Result> awaitBlocking(std::shared_ptr<BlockingHandoff<Result>> handoff) {
    auto waiting = handoff->wait();
    co_await waiting;
    co_return handoff->take();
}

}  // namespace detail

// Not a coroutine itself: the work is handed to the pool before the caller
// suspends, so nothing of the caller's frame is captured by reference. The
// caller's thread runs its event loop until the work has ended (the UI
// thread does).
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runBlocking(Work work, QThreadPool* pool = nullptr) {
    using Result = std::invoke_result_t<Work>;
    auto handoff = std::make_shared<detail::BlockingHandoff<Result>>(QAbstractEventDispatcher::instance());
    QThreadPool* target = pool != nullptr ? pool : QThreadPool::globalInstance();
    target->start(new detail::BlockingJob<Work>(std::move(work), handoff));
    return detail::awaitBlocking<Result>(std::move(handoff));
}

}  // namespace verdane
