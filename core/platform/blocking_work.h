#pragma once
// Runs blocking work (file I/O, locks, crypto) on a worker thread and resumes
// the awaiting coroutine on its own thread. Exceptions thrown by the work are
// carried back and rethrown at the co_await.
#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace verdane {
namespace detail {

template <typename Result>
struct BlockingOutcome {
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr error;
};

template <typename Result>
QCoro::Task<Result> awaitBlocking(QFuture<BlockingOutcome<Result>> future) {
    BlockingOutcome<Result> outcome = co_await future;
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(*outcome.value);
    }
}

}  // namespace detail

// Not a coroutine itself: the work is handed to the pool before the caller
// suspends, so nothing of the caller's frame is captured by reference.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runBlocking(Work work, QThreadPool* pool = nullptr) {
    using Result = std::invoke_result_t<Work>;
    auto body = [work = std::move(work)]() mutable {
        detail::BlockingOutcome<Result> outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                outcome.value = work();
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    QThreadPool* target = pool != nullptr ? pool : QThreadPool::globalInstance();
    return detail::awaitBlocking<Result>(QtConcurrent::run(target, std::move(body)));
}

}  // namespace verdane
