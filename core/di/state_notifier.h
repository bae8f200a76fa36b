#pragma once
// A controller that owns an immutable state value and announces each change.
#include "core/di/guard.h"

#include <QObject>

#include <functional>
#include <utility>

namespace verdane {

class StateNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False once disposed.
    bool mounted() const { return !liveness_.ended(); }
    virtual void dispose() { liveness_.end(); }
    // Ends at dispose and at destruction: coroutines guard the controller with `guardOf(this)`.
    const Liveness& liveness() const { return liveness_; }

Q_SIGNALS:
    void stateChanged();

private:
    Liveness liveness_;
};

template <typename State>
class StateNotifier : public StateNotifierBase {
public:
    explicit StateNotifier(State initial) : state_(std::move(initial)) {}

    const State& state() const { return state_; }

    // Publishes a new state. Ignored after dispose().
    void setState(State next) {
        if (!mounted()) {
            return;
        }
        state_ = std::move(next);
        Q_EMIT stateChanged();
    }

    // Publishes a copy of the state changed by `change`.
    template <typename Change>
    void update(Change&& change) {
        State next = state_;
        std::forward<Change>(change)(next);
        setState(std::move(next));
    }

    // Calls `listener` with every new state until `context` is destroyed.
    QMetaObject::Connection listen(const QObject* context, std::function<void(const State&)> listener) {
        return QObject::connect(this, &StateNotifierBase::stateChanged, context,
                                [this, listener = std::move(listener)] { listener(state_); });
    }

private:
    State state_;
};

// A notifier over a plain value, for simple state entries.
template <typename T>
using StateController = StateNotifier<T>;

}  // namespace verdane
