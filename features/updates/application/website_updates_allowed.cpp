/*
 * Races one host question against a timer and keeps the answer that comes first. The first `value`
 * call starts both; later calls only wait on the same `State`, which the coroutines co-own.
 */
#include "features/updates/application/website_updates_allowed.h"

namespace verdane {

void WebsiteUpdatesAllowed::State::settle(bool allowed) {
    // The first answer stands: if the limit settles on false, a later yes from the host is
    // dropped.
    if (answer) {
        return;
    }
    // Set before `answered` completes, because resumed waiters read it.
    answer = allowed;
    limit.reset();
    answered.complete();
}

WebsiteUpdatesAllowed::WebsiteUpdatesAllowed(std::shared_ptr<UpdateService> service,
                                             std::shared_ptr<OneShotTimers> timers, std::chrono::milliseconds limit)
    : service_(std::move(service)), timers_(std::move(timers)), limit_(limit) {}

QCoro::Task<bool> WebsiteUpdatesAllowed::value() {
    if (!asked_) {
        asked_ = true;
        // `State` owns the timer, so a strong pointer in its callback would form a cycle.
        const std::weak_ptr<State> weak = state_;
        state_->limit = timers_->start(limit_, [weak] {
            if (auto state = weak.lock()) {
                state->settle(false);
            }
        });
        // Started after the timer, so that an immediate answer can still reset it.
        auto asking = ask(service_, state_);
        Q_UNUSED(asking);
    }
    return wait(state_);
}

QCoro::Task<> WebsiteUpdatesAllowed::ask(std::shared_ptr<UpdateService> service, std::shared_ptr<State> state) {
    bool allowed = false;
    try {
        auto reading = service->native().host();
        const UpdateHost host = co_await std::move(reading);
        allowed = host.supported() && host.websiteBuild();
    } catch (...) {
        allowed = false;
    }
    state->settle(allowed);
}

QCoro::Task<bool> WebsiteUpdatesAllowed::wait(std::shared_ptr<State> state) {
    auto waiting = state->answered.wait();
    co_await std::move(waiting);
    co_return state->answer.value_or(false);
}

}  // namespace verdane
