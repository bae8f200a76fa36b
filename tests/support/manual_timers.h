#pragma once
// A test clock for OneShotTimers: nothing fires until the test moves time on,
// so waits of seconds or minutes cost nothing.
//
//   auto timers = std::make_shared<verdane::test::ManualTimers>();
//   ... code under test starts a 2 s timer ...
//   timers->advance(std::chrono::seconds(2));   // runs it
#include "core/utils/one_shot_timers.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane::test {

class ManualTimers : public OneShotTimers, public std::enable_shared_from_this<ManualTimers> {
public:
    std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> action) override {
        auto slot = std::make_shared<Slot>(Slot{now_ + delay, delay, std::move(action), nextOrder_++});
        slots_.push_back(slot);
        return std::make_unique<Handle>(slot);
    }

    // Moves the clock on by `step`, running every timer that falls due, in time order
    // (timers started by those actions run too when they fall within the step).
    void advance(std::chrono::milliseconds step) {
        const std::chrono::milliseconds end = now_ + step;
        while (auto due = nextDue(end)) {
            now_ = due->dueAt;
            std::function<void()> action = std::exchange(due->action, {});
            action();
        }
        now_ = end;
    }

    std::chrono::milliseconds now() const { return now_; }
    // The delays (as started) of the timers still waiting, oldest first.
    std::vector<std::chrono::milliseconds> pendingDelays() const {
        std::vector<std::chrono::milliseconds> delays;
        for (const auto& slot : slots_) {
            if (slot->action) {
                delays.push_back(slot->delay);
            }
        }
        return delays;
    }
    // The time left until the next timer falls due; none when nothing waits.
    std::optional<std::chrono::milliseconds> nextDueIn() const {
        std::optional<std::chrono::milliseconds> next;
        for (const auto& slot : slots_) {
            if (slot->action && (!next || slot->dueAt - now_ < *next)) {
                next = slot->dueAt - now_;
            }
        }
        return next;
    }

private:
    struct Slot {
        std::chrono::milliseconds dueAt;
        std::chrono::milliseconds delay;
        std::function<void()> action;
        long order;
    };
    class Handle : public PendingTimer {
    public:
        explicit Handle(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        ~Handle() override { cancel(); }
        bool active() const override { return bool(slot_->action); }
        void cancel() override { slot_->action = {}; }

    private:
        std::shared_ptr<Slot> slot_;
    };

    std::shared_ptr<Slot> nextDue(std::chrono::milliseconds end) {
        std::erase_if(slots_, [](const auto& slot) { return !slot->action; });
        std::shared_ptr<Slot> best;
        for (const auto& slot : slots_) {
            if (slot->dueAt <= end &&
                (!best || slot->dueAt < best->dueAt || (slot->dueAt == best->dueAt && slot->order < best->order))) {
                best = slot;
            }
        }
        return best;
    }

    std::chrono::milliseconds now_{0};
    long nextOrder_ = 0;
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace verdane::test
