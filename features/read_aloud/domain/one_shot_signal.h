#pragma once
// A one-time outcome (done, or failed with an error) that several parties can
// settle and several can follow; the first settlement wins. Waits built on it
// take whichever of several signals settles first.
#include <QCoroTask>

#include <exception>

#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class OneShotSignal : public std::enable_shared_from_this<OneShotSignal> {
public:
    bool settled() const { return settled_; }
    void complete() { settle(nullptr); }
    void fail(std::exception_ptr error) { settle(std::move(error)); }
    void settle(std::exception_ptr error);
    // Runs `listener` with the outcome once settled (at once when it is).
    void onSettled(std::function<void(std::exception_ptr)> listener);

private:
    bool settled_ = false;
    std::exception_ptr error_;
    std::vector<std::function<void(std::exception_ptr)>> listeners_;
};

// Ends, or fails, with the first of `signals` to settle.
QCoro::Task<> firstOf(std::vector<std::shared_ptr<OneShotSignal>> signals);

// A signal settled by the end of `task`.
std::shared_ptr<OneShotSignal> signalOf(QCoro::Task<> task);

}  // namespace verdane
