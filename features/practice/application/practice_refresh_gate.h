#pragma once
// Joins a practice home refresh that is already running and lets automatic
// refreshes skip for 30 s after a successful one; manual ones always run (or
// join). One per repository, so one per signed-in account.
#include "core/auth/single_flight.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class PracticeRefreshGate {
public:
    using Clock = std::function<qint64()>;  // epoch ms
    using Action = std::function<QCoro::Task<bool>()>;

    static constexpr qint64 automaticPauseMs = 30'000;

    explicit PracticeRefreshGate(Clock clock);

    QCoro::Task<bool> run(Action action, bool automatic = false);

    bool running() const { return state_->inFlight.runningAny(); }
    std::optional<qint64> lastSuccessAt() const { return state_->lastSuccessAt; }

private:
    struct State {
        Clock clock;
        SingleFlight<bool> inFlight;
        std::optional<qint64> lastSuccessAt;
    };

    static QCoro::Task<bool> runOnce(std::shared_ptr<State> state, Action action);

    std::shared_ptr<State> state_;
};

}  // namespace verdane
