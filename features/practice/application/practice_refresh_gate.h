#pragma once
// Joins a practice home refresh that is already running and lets automatic
// refreshes skip for 30 s after a successful one. One per repository, so one
// per signed-in account.
#include "core/auth/single_flight.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace verdane {

class PracticeRefreshGate {
public:
    using Clock = std::function<qint64()>;  // epoch ms
    using Action = std::function<QCoro::Task<bool>()>;

    static constexpr qint64 automaticPauseMs = 30'000;

    explicit PracticeRefreshGate(Clock clock);

    // Joins the running refresh, or skips an automatic one within 30 s of a success, or runs `action`.
    QCoro::Task<bool> run(Action action, bool automatic = false);

    bool running() const { return inFlight_.runningAny(); }
    std::optional<qint64> lastSuccessAt() const { return lastSuccessAt_; }

private:
    static QCoro::Task<bool> alreadyDone();
    QCoro::Task<bool> runOnce(Action action);

    Clock clock_;
    SingleFlight<bool> inFlight_;
    std::optional<qint64> lastSuccessAt_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace verdane
