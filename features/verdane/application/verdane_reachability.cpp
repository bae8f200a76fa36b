/*
 * Reads the shared network availability value once or listens to its changes; the listener owns
 * the callback and drops each change that reports offline.
 */
#include "features/verdane/application/verdane_reachability.h"

#include "core/network/api/network_availability.h"

namespace verdane {

bool verdaneServiceReachable(ProviderContainer& container) {
    return container.read(networkAvailabilityProvider)->value();
}

void whenVerdaneServiceIsBack(ProviderContainer& container, QObject* context, std::function<void()> back) {
    container.read(networkAvailabilityProvider)->listen(context, [back = std::move(back)](const bool& online) {
        if (online) {
            back();
        }
    });
}

}  // namespace verdane
