/*
 * Repeats a small request while the service is unreachable. A change to offline arms a timer, the
 * timer starts a request, and the request's end arms the next timer if the value is still false.
 * The result is not read here: the outcome reaches the availability through the client's chain,
 * and its listener stops the cycle. The pending timer and the in-flight flag together keep the
 * cycle single.
 */
#include "core/network/api/network_availability_probe.h"

#include "core/di/guard.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/network_availability.h"
#include "core/network/api/request_extra.h"

namespace verdane {

NetworkAvailabilityProbe::NetworkAvailabilityProbe(std::shared_ptr<NetworkAvailability> availability,
                                                   std::shared_ptr<ApiClient> api,
                                                   std::shared_ptr<OneShotTimers> timers)
    : availability_(std::move(availability)), api_(std::move(api)), timers_(std::move(timers)) {
    availability_->listen(this, [this](const bool& online) { follow(online); });
    follow(availability_->value());
}

NetworkAvailabilityProbe::~NetworkAvailabilityProbe() { pending_.reset(); }

void NetworkAvailabilityProbe::follow(bool online) {
    if (online) {
        // A request already out is left to finish; ask() then sees the value true and arms
        // nothing.
        pending_.reset();
        return;
    }
    if (!probing()) {
        arm();
    }
}

void NetworkAvailabilityProbe::arm() {
    pending_ = timers_->start(interval, [this] {
        auto asking = ask();
        Q_UNUSED(asking);
    });
}

QCoro::Task<> NetworkAvailabilityProbe::ask() {
    // The probe may be destroyed while the request is out, so after the wait no member is touched
    // until this guard is checked.
    const auto self = guardOf(this);
    inFlight_ = true;
    HttpOptions options;
    options.extra.insert(requestExtra::disableRetry, true);
    options.connectTimeout = std::chrono::seconds(5);
    options.sendTimeout = std::chrono::seconds(5);
    options.receiveTimeout = std::chrono::seconds(5);
    options.skipSucceededData = true;
    // Any answer, a refusal too, is what the probe is for; the availability step has seen it by now.
    try {
        auto reading = api_->get(QStringLiteral("/sync/changes"), {}, std::move(options));
        co_await std::move(reading);
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    // Reached after a failed request too, because the catch swallows the exception; were the flag
    // left true, follow() would never arm again.
    inFlight_ = false;
    if (!availability_->value()) {
        // The interval runs from the end of a probe: one that gives up connecting after 5 s is
        // followed by the next 1.5 s later, about 6.5 s between starts.
        arm();
    }
}

const Provider<OneShotTimers> networkProbeTimersProvider{"networkProbeTimersProvider",
                                                         [](Ref&) { return systemOneShotTimers(); }};

const Provider<NetworkAvailabilityProbe> networkAvailabilityProbeProvider{
    "networkAvailabilityProbeProvider", [](Ref& ref) {
        return std::make_shared<NetworkAvailabilityProbe>(ref.read(networkAvailabilityProvider),
                                                          ref.read(apiClientProvider),
                                                          ref.read(networkProbeTimersProvider));
    }};

}  // namespace verdane
