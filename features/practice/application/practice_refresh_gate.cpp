/*
 * Decides in a fixed order whether a refresh joins the running one, is skipped, or starts. The
 * state is shared with the running coroutine, so a refresh can still record its success after the
 * gate is gone.
 */
#include "features/practice/application/practice_refresh_gate.h"

namespace verdane {
namespace {

QCoro::Task<bool> practiceRefreshSkipped() { co_return true; }

}  // namespace

PracticeRefreshGate::PracticeRefreshGate(Clock clock) : state_(std::make_shared<State>()) {
    state_->clock = std::move(clock);
}

QCoro::Task<bool> PracticeRefreshGate::run(Action action, bool automatic) {
    if (state_->inFlight.runningAny()) {
        return state_->inFlight.joinRunning();
    }
    // After a success at 100000, an automatic call at 129999 is skipped and reports true, while
    // one at 130000 runs.
    if (automatic && state_->lastSuccessAt && state_->clock() - *state_->lastSuccessAt < automaticPauseMs) {
        return practiceRefreshSkipped();
    }
    // Cleared before the run, so a failed refresh leaves no pause and the next automatic one
    // starts.
    state_->lastSuccessAt.reset();
    return state_->inFlight.run([state = state_, action = std::move(action)] { return runOnce(state, action); });
}

QCoro::Task<bool> PracticeRefreshGate::runOnce(std::shared_ptr<State> state, Action action) {
    // A throw of the action itself becomes this run's failure.
    auto running = action();
    const bool succeeded = co_await std::move(running);
    if (succeeded) {
        state->lastSuccessAt = state->clock();
    }
    co_return succeeded;
}

}  // namespace verdane
