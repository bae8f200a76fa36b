#pragma once
// A controller that owns an immutable state value and announces each change.
#include <QObject>

#include <functional>
#include <utility>

namespace verdane {

class StateNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False once disposed; coroutines check it after each suspension.
    bool mounted() const { return mounted_; }
    virtual void dispose() { mounted_ = false; }

Q_SIGNALS:
    void stateChanged();

private:
    bool mounted_ = true;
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
