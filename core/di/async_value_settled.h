#pragma once
// Waits until an entry of loading, data or error has ended its current load,
// for a refresh that must see the new value before it goes on.
#include "core/di/async_value.h"
#include "core/di/guard.h"
#include "core/di/state_notifier.h"

#include <qcorosignal.h>
#include <QCoroTask>

#include <memory>

namespace verdane {

// True when the load ended with a value and no error; false when it failed or
// the entry was disposed meanwhile.
template <typename T>
QCoro::Task<bool> asyncValueSettled(std::shared_ptr<StateNotifier<AsyncValue<T>>> notifier) {
    const auto self = guardOf(notifier.get());
    while (self && notifier->state().isLoading()) {
        auto changed = qCoro(notifier.get(), &StateNotifierBase::stateChanged);
        co_await std::move(changed);
    }
    co_return self && !notifier->state().hasError();
}

}  // namespace verdane
