#pragma once
// The tasks an owner (a view, a controller) has started and keeps until they
// end, instead of dropping them (`task.then([] {})`) where nobody can wait for
// them or see how they failed.
//
//   class SomePage : public QWidget {
//       OwnedTasks tasks_;
//       ...
//       connect(save, &QPushButton::clicked, this, [this] { tasks_.start(saveDraft()); });
//   };
//
// Stopping: a QCoro task cannot be stopped from outside. Destroying its Task
// object neither cancels nor destroys the coroutine: the coroutine runs on and
// frees itself when it ends. Destroying a suspended frame from outside would
// leave whatever it awaits resuming freed memory. So when the owner goes, its
// tasks run to their end; what keeps them out of the dead owner is the guard
// every coroutine checks after each co_await (`guardOf(this)`,
// docs/coroutines.md). The holder itself never touches its owner or itself
// after its owner is gone: a task's bookkeeping lives in state that the task
// shares, so the owner may be destroyed while its tasks run.
//
// A task that ends with an error has the error logged (the platform category):
// a dropped task would lose it without a trace.
#include <QCoroTask>

#include <exception>
#include <memory>

namespace verdane {

class OwnedTasks {
public:
    OwnedTasks();
    ~OwnedTasks();
    OwnedTasks(const OwnedTasks&) = delete;
    OwnedTasks& operator=(const OwnedTasks&) = delete;

    // Keeps `task` (already running, QCoro tasks start at once) until it ends.
    // What it gives is dropped; what it throws is logged.
    template <typename T>
    void start(QCoro::Task<T> task) {
        // The keeping coroutine ends by itself with the task; its Task object is
        // the holder's own bookkeeping and lets it run on.
        auto keeping = keep(state_, std::move(task));
        Q_UNUSED(keeping);
    }

    // Ends once every task started so far, and every task started before it
    // ends, has ended; at once when none runs. It stays valid after the holder
    // is gone (shutdown and tests await it, then destroy the owner).
    QCoro::Task<> idle() const;

    // The tasks that run now.
    int running() const;

private:
    struct State;

    template <typename T>
    static QCoro::Task<> keep(std::shared_ptr<State> state, QCoro::Task<T> task) {
        began(*state);
        try {
            co_await std::move(task);
        } catch (...) {
            report(std::current_exception());
        }
        ended(std::move(state));
    }

    static QCoro::Task<> waitUntilIdle(std::shared_ptr<State> state);
    static void began(State& state);
    static void ended(std::shared_ptr<State> state);
    static void report(std::exception_ptr error);

    std::shared_ptr<State> state_;
};

}  // namespace verdane
