#pragma once
// Reads of the manifest and of an installer are tried three times, 250 ms and
// 500 ms apart, when they failed on the way (timeouts, broken connections, a
// body that ended short); never after a TLS or malformed-length failure, an
// UpdateFailure, or a cancellation. A body still short after the last try is
// "UPDATE_SIZE_MISMATCH".
#include "features/updates/domain/update_failure.h"
#include "features/updates/infrastructure/update_cancellation.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace verdane {

// A body that ended before the length it had to have.
class UpdateIncompleteBody : public std::exception {
public:
    const char* what() const noexcept override { return "UpdateIncompleteBody"; }
};

// Waits between attempts; a timer unless given.
using UpdateRetryDelay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
UpdateRetryDelay timerRetryDelay();

bool retryableUpdateRead(const std::exception_ptr& error);

template <typename T>
QCoro::Task<T> readWithRetry(std::shared_ptr<UpdateCancellation> cancellation, std::function<QCoro::Task<T>()> attempt,
                             UpdateRetryDelay delay) {
    for (int i = 0;; ++i) {
        if (cancellation->cancelled()) {
            throw UpdateFailure(updateCode::cancelled);
        }
        std::exception_ptr failure;
        try {
            auto running = attempt();
            T value = co_await std::move(running);
            co_return value;
        } catch (...) {
            failure = std::current_exception();
        }
        if (cancellation->cancelled()) {
            throw UpdateFailure(updateCode::cancelled);
        }
        if (!retryableUpdateRead(failure) || i == 2) {
            try {
                std::rethrow_exception(failure);
            } catch (const UpdateIncompleteBody&) {
                throw UpdateFailure(updateCode::sizeMismatch);
            }
        }
        auto waiting = delay(std::chrono::milliseconds(250) * (1 << i));
        co_await std::move(waiting);
    }
}

}  // namespace verdane
