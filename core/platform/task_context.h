#pragma once
// The context of the work a coroutine belongs to (a page read's snapshot, for
// one), kept across the coroutine's suspensions on the UI thread.
//
// While a coroutine runs, its context is the thread's current one. An
// awaitable that resumes its waiter later takes the current context when the
// waiter suspends and resumes it inside that context: database calls do, and
// so do every wait built on `detail::Completion`, the operation chain's turns
// and the sign-in store's shared runs. Other awaitables (Qt
// signals, QCoro's timers and futures) resume their waiter with no context, so
// work that depends on its context awaits them through a carrying wait.
#include <coroutine>
#include <memory>

namespace verdane {

class TaskContext {
public:
    virtual ~TaskContext() = default;

    // The context of the code that runs now; null outside any.
    static const std::shared_ptr<TaskContext>& current();

    // Makes `context` current for as long as the scope lives. Scopes live on
    // the call stack of code that runs now, never across a suspension.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<TaskContext> context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<TaskContext> previous_;
    };

    // Resumes `waiter` with `context` current.
    static void resume(const std::shared_ptr<TaskContext>& context, std::coroutine_handle<> waiter);
    // The same from the event loop, so that long chains of waiters do not nest calls.
    static void resumeLater(std::shared_ptr<TaskContext> context, std::coroutine_handle<> waiter);
};

}  // namespace verdane
