#pragma once
// The wait of a page's opener for the page's result. The waiter resumes from
// the event loop, never inside the router change that ended the page.
#include <QVariant>

#include <coroutine>

namespace verdane {

class RoutePopWait {
public:
    bool settled() const { return settled_; }
    // The first call wins.
    void settle(QVariant result);
    QVariant result() const { return result_; }

    auto wait() {
        struct Awaiter {
            RoutePopWait* wait;
            bool await_ready() const noexcept { return wait->settled_; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { wait->waiter_ = waiter; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool settled_ = false;
    QVariant result_;
    std::coroutine_handle<> waiter_;
};

}  // namespace verdane
