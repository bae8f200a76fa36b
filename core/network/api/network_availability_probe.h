#pragma once
// While the network availability is false, asks the service every 1.5 s with
// one cheap read (GET "/sync/changes", no retry, short timeouts) through the
// API client's chain. The availability step turns true with the first answer,
// so whatever waits for the network's return (the offline sync) starts within
// seconds instead of at its own next timer. One probe at a time; none while
// the value is true.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>

namespace verdane {

class ApiClient;
class NetworkAvailability;

class NetworkAvailabilityProbe : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{1500};

    NetworkAvailabilityProbe(std::shared_ptr<NetworkAvailability> availability, std::shared_ptr<ApiClient> api,
                             std::shared_ptr<OneShotTimers> timers);
    ~NetworkAvailabilityProbe() override;

    // A probe is waiting for its time or for its answer.
    bool probing() const { return (pending_ && pending_->active()) || inFlight_; }

private:
    void follow(bool online);
    void arm();
    QCoro::Task<> ask();

    std::shared_ptr<NetworkAvailability> availability_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<OneShotTimers> timers_;
    std::unique_ptr<PendingTimer> pending_;
    bool inFlight_ = false;
};

// The probe's timers; the event loop's unless overridden.
extern const Provider<OneShotTimers> networkProbeTimersProvider;
// One per container, over its availability and API client; whoever reads it keeps it running.
extern const Provider<NetworkAvailabilityProbe> networkAvailabilityProbeProvider;

}  // namespace verdane
