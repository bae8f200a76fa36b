/*
 * Settling stores the outcome and then runs the waiting listeners; firstOf and signalOf build on
 * that to race signals and to turn a task into one.
 */
#include "features/read_aloud/domain/one_shot_signal.h"

#include "core/network/snapshots/read_await.h"

namespace verdane {
namespace {

// Holds the signal by value, so it lives until the task ends even if nobody else keeps it.
QCoro::Task<> settleSignalWith(std::shared_ptr<OneShotSignal> signal, QCoro::Task<> task) {
    try {
        co_await std::move(task);
        signal->complete();
    } catch (...) {
        signal->fail(std::current_exception());
    }
}

}  // namespace

void OneShotSignal::settle(std::exception_ptr error) {
    if (settled_) {
        return;
    }
    settled_ = true;
    error_ = std::move(error);
    // The list is emptied and the outcome stored before any listener runs, so a listener may call
    // settle or onSettled again without disturbing this loop.
    for (auto& listener : std::exchange(listeners_, {})) {
        listener(error_);
    }
}

void OneShotSignal::onSettled(std::function<void(std::exception_ptr)> listener) {
    if (settled_) {
        listener(error_);
    } else {
        listeners_.push_back(std::move(listener));
    }
}

QCoro::Task<> firstOf(std::vector<std::shared_ptr<OneShotSignal>> signals) {
    auto first = std::make_shared<detail::Completion<void>>();
    for (const auto& signal : signals) {
        signal->onSettled([first](std::exception_ptr error) {
            // Later signals find the completion settled and change nothing; their work is not
            // cancelled.
            if (!first->settled()) {
                first->settle(std::monostate{}, std::move(error));
            }
        });
    }
    auto waiting = first->wait();
    co_await waiting;
    first->take();
}

std::shared_ptr<OneShotSignal> signalOf(QCoro::Task<> task) {
    auto signal = std::make_shared<OneShotSignal>();
    settleSignalWith(signal, std::move(task));
    return signal;
}

}  // namespace verdane
