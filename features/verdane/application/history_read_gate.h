#pragma once
// Holds back the background history reads of one account while the home list
// scrolls, so that a freshly downloaded history never moves the list under the
// user's hand. The gate starts shut and opens by itself after a start-up
// delay; a scrolling view shuts it, and it opens again a quiet period after
// the last one has stopped. Readers only see `waitForIdle`.
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <set>

namespace verdane {

// The gate's one pending one-shot timer. Starting it again replaces the
// pending shot; tests hand in a timer they advance by hand.
class GateTimer {
public:
    virtual ~GateTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// A GateTimer over QTimer.
std::unique_ptr<GateTimer> makeQtGateTimer();

class HistoryReadGate {
public:
    static constexpr std::chrono::milliseconds startupDelay{3000};
    static constexpr std::chrono::milliseconds quietPeriod{700};

    explicit HistoryReadGate(std::unique_ptr<GateTimer> timer = makeQtGateTimer());
    ~HistoryReadGate();
    HistoryReadGate(const HistoryReadGate&) = delete;
    HistoryReadGate& operator=(const HistoryReadGate&) = delete;

    // Completes once the gate is open; fails with a NetworkException once it
    // is disposed. Safe to await after the gate itself is gone.
    QCoro::Task<> waitForIdle() const;
    // `interactor` is compared by identity; each one counts once.
    void setInteracting(const void* interactor, bool interacting);
    // Ends the gate: waiting and later readers fail.
    void dispose();

    bool isOpen() const;

private:
    struct State;
    static QCoro::Task<> waitFor(std::shared_ptr<State> state);
    void arm(std::chrono::milliseconds delay);
    void expire();

    std::shared_ptr<State> state_;
    std::unique_ptr<GateTimer> timer_;
    std::set<const void*> interactors_;
};

}  // namespace verdane
