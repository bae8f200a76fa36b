#pragma once
// An asynchronous container value: the loading / data / error state that
// views render, and the outcome as a task that any number of callers can
// await (before or after it settled). It starts its work when built and
// announces the outcome once, so entries that watch it rebuild.
#include "core/auth/single_flight.h"
#include "core/di/async_value.h"
#include "core/di/state_notifier.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace verdane {

template <typename T>
class PracticeAsyncSource : public StateNotifier<AsyncValue<T>> {
public:
    // Runs `work` at once; `previous` is shown while it runs.
    explicit PracticeAsyncSource(std::function<QCoro::Task<T>()> work, std::optional<T> previous = std::nullopt)
        : StateNotifier<AsyncValue<T>>(AsyncValue<T>::loading(std::move(previous))) {
        auto watching = settle(flight_.run(std::move(work)));
        Q_UNUSED(watching);
    }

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
