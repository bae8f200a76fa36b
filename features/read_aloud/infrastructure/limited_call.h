#pragma once
// A call to the speech service that fails with "SPEECH_TIMEOUT" when it has
// not ended within its limit. The call itself runs on to its end.
#include "core/utils/one_shot_timers.h"
#include "features/read_aloud/domain/one_shot_signal.h"
#include "features/read_aloud/domain/speech_error.h"

#include <chrono>
#include <optional>

namespace verdane {

// Fails `signal` with the time-out error once `limit` has passed; cancelled with the handle.
std::unique_ptr<PendingTimer> failAfter(OneShotTimers& timers, std::chrono::milliseconds limit,
                                        std::shared_ptr<OneShotSignal> signal);

namespace detail {
template <typename T>
QCoro::Task<> storeResult(std::shared_ptr<std::optional<T>> result, QCoro::Task<T> task) {
    auto value = co_await std::move(task);
    result->emplace(std::move(value));
}
}  // namespace detail

template <typename T>
QCoro::Task<T> limitedCall(QCoro::Task<T> task, std::shared_ptr<OneShotTimers> timers, std::chrono::milliseconds limit) {
    auto result = std::make_shared<std::optional<T>>();
    auto done = signalOf(detail::storeResult<T>(result, std::move(task)));
    auto timeout = std::make_shared<OneShotSignal>();
    const auto timer = failAfter(*timers, limit, timeout);
    auto waiting = firstOf({done, timeout});
    co_await std::move(waiting);
    co_return std::move(**result);
}

inline QCoro::Task<> limitedCall(QCoro::Task<> task, std::shared_ptr<OneShotTimers> timers,
                                 std::chrono::milliseconds limit) {
    auto done = signalOf(std::move(task));
    auto timeout = std::make_shared<OneShotSignal>();
    const auto timer = failAfter(*timers, limit, timeout);
    auto waiting = firstOf({done, timeout});
    co_await std::move(waiting);
}

}  // namespace verdane
