#pragma once
// The user's service-points summary (a JSON object whose "total" holds the
// current service points), read cache-first under the page key
// "service-points" from GET "/service-points", and the counter whose change
// tells the service-point ledger to reload once the total was read again.
#include "core/di/provider.h"
#include "core/di/refresh_counter.h"
#include "core/json/json.h"
#include "core/network/snapshots/cache_first.h"

namespace verdane {

using ServicePointsRead = CacheFirstHandle<Json>;
extern const Provider<ServicePointsRead> servicePointsProvider;
extern const Provider<RefreshCounter> servicePointsRefreshProvider;

// After a change of the service points: the total is read again first, then the ledger.
QCoro::Task<bool> refreshServicePoints(ProviderContainer& container);

}  // namespace verdane
