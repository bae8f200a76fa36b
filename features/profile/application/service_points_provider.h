#pragma once
// The user's service-points summary (a JSON object whose "total" holds the
// current service points), read cache-first under the page key
// "service-points" from GET "/service-points". The profile's points card
// shows it until the course services bring their own repository.
#include "core/di/provider.h"
#include "core/json/json.h"
#include "core/network/snapshots/cache_first.h"

namespace verdane {

using ServicePointsRead = CacheFirstHandle<Json>;
extern const Provider<ServicePointsRead> servicePointsProvider;

}  // namespace verdane
