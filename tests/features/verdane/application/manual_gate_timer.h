#pragma once
// A GateTimer on a clock the test moves by hand, so gate timings are checked
// to the millisecond without waiting.
#include "features/verdane/application/history_read_gate.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace verdane::test {

struct ManualClock {
    std::chrono::milliseconds now{0};
    std::optional<std::chrono::milliseconds> due;
    std::function<void()> fire;

    // Moves to `to`, firing the pending shot at its own time on the way.
    void advanceTo(std::chrono::milliseconds to) {
        while (due && *due <= to) {
            now = *std::exchange(due, std::nullopt);
            std::exchange(fire, {})();
        }
        now = to;
    }
};

class ManualGateTimer : public GateTimer {
public:
    explicit ManualGateTimer(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        clock_->due = clock_->now + delay;
        clock_->fire = std::move(fire);
    }
    void stop() override {
        clock_->due.reset();
        clock_->fire = {};
    }

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace verdane::test
