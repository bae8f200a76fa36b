#pragma once
// An asynchronous container value: the loading / data / error state that
// views render, and the outcome as a task that any number of callers can
// await, before or after it settled. It starts its work when built and
// announces each change, so the entries that watch it rebuild.
#include "core/auth/single_flight.h"
#include "core/di/async_value.h"
#include "core/di/state_notifier.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace verdane {

template <typename T>
class PracticeAsyncSource : public StateNotifier<AsyncValue<T>> {
public:
    using Work = std::function<QCoro::Task<T>()>;

    // Loading, showing `previous` until the work that `start` is given settles.
    explicit PracticeAsyncSource(std::optional<T> previous = std::nullopt)
        : StateNotifier<AsyncValue<T>>(AsyncValue<T>::loading(std::move(previous))) {}
    // Runs `work` at once.
    explicit PracticeAsyncSource(Work work, std::optional<T> previous = std::nullopt)
        : PracticeAsyncSource(std::move(previous)) {
        start(std::move(work));
    }

    // Starts the work; call once.
    void start(Work work) {
        auto watching = settle(flight_.run(std::move(work)));
        Q_UNUSED(watching);
    }

    // Shows `value` while the work still runs (its outcome replaces it).
    void publish(T value) {
        if (!settled_) {
            this->setState(AsyncValue<T>::data(std::move(value)));
        }
    }

    bool settled() const { return settled_.has_value(); }

    // The outcome of the work: its value, or its failure rethrown.
    QCoro::Task<T> future() {
        if (settled_) {
            return replay(*settled_);
        }
        return flight_.joinRunning();
    }

private:
    static QCoro::Task<T> replay(AsyncValue<T> settled) {
        if (settled.hasError()) {
            std::rethrow_exception(settled.error());
        }
        co_return settled.value();
    }

    QCoro::Task<> settle(QCoro::Task<T> running) {
        const auto self = guardOf(this);
        auto guarded = AsyncValue<T>::guard(std::move(running));
        AsyncValue<T> outcome = co_await std::move(guarded);
        if (!self) {
            co_return;
        }
        if (outcome.hasError() && this->state().hasValue()) {
            outcome = AsyncValue<T>::error(outcome.error(), this->state().value());
        }
        settled_ = outcome;
        this->setState(std::move(outcome));
    }

    SingleFlight<T> flight_;
    std::optional<AsyncValue<T>> settled_;
};

}  // namespace verdane
