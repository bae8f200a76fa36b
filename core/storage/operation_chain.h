#pragma once
// Runs coroutine operations one at a time in the order they joined, whether
// earlier ones succeeded or failed. An operation joins with `join()` (at once,
// before any suspension), awaits its turn, and leaves when its Turn is destroyed.
//
//   OperationChain::Turn turn = chain_.join();
//   co_await turn.ready();
//   ... // exclusive until `turn` goes out of scope
#include "core/platform/task_context.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace verdane {

class OperationChain {
    struct Link {
        bool done = false;
        std::coroutine_handle<> waiter;
        std::shared_ptr<TaskContext> context;  // the waiter's, taken when it suspended
    };

public:
    class Turn {
    public:
        Turn(std::shared_ptr<Link> previous, std::shared_ptr<Link> own)
            : previous_(std::move(previous)), own_(std::move(own)) {}
        Turn(Turn&&) noexcept = default;
        Turn& operator=(Turn&&) = delete;
        ~Turn() { finish(); }

        struct Awaiter {
            Link* previous;
            bool await_ready() const noexcept { return previous == nullptr || previous->done; }
            void await_suspend(std::coroutine_handle<> handle) noexcept {
                previous->waiter = handle;
                previous->context = TaskContext::current();
            }
            void await_resume() const noexcept {}
        };
        // Resumes once every earlier operation has finished.
        Awaiter ready() const { return Awaiter{previous_.get()}; }

    private:
        void finish() {
            if (!own_) {
                return;
            }
            auto own = std::exchange(own_, nullptr);
            own->done = true;
            if (auto waiter = std::exchange(own->waiter, nullptr)) {
                TaskContext::resumeLater(std::exchange(own->context, nullptr), waiter);
            }
        }
        std::shared_ptr<Link> previous_;
        std::shared_ptr<Link> own_;
    };

    Turn join() {
        auto own = std::make_shared<Link>();
        return Turn(std::exchange(last_, own), own);
    }

private:
    std::shared_ptr<Link> last_;
};

}  // namespace verdane
