#pragma once
// Whether this build may update itself from the website: the runner's host
// is on a supported platform and a website build. Asked once, with a 3 s
// limit; any failure, a missing runner side or the limit count as no.
#include "core/auth/single_flight.h"
#include "core/utils/one_shot_timers.h"
#include "features/updates/infrastructure/update_service.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace verdane {

class WebsiteUpdatesAllowed {
public:
    explicit WebsiteUpdatesAllowed(std::shared_ptr<UpdateService> service,
                                   std::shared_ptr<OneShotTimers> timers = systemOneShotTimers(),
                                   std::chrono::milliseconds limit = std::chrono::seconds(3));

    // Asks the runner on the first call; every call gets the same answer.
    QCoro::Task<bool> value();
    // The answer once there is one.
    std::optional<bool> known() const { return state_->answer; }

private:
    struct State {
        std::optional<bool> answer;
        Completion answered;
        std::unique_ptr<PendingTimer> limit;
        void settle(bool allowed);
    };
    static QCoro::Task<> ask(std::shared_ptr<UpdateService> service, std::shared_ptr<State> state);
    static QCoro::Task<bool> wait(std::shared_ptr<State> state);

    std::shared_ptr<UpdateService> service_;
    std::shared_ptr<OneShotTimers> timers_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool asked_ = false;
};

}  // namespace verdane
