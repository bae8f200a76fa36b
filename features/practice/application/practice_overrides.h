#pragma once
// What the practice feature puts into the features below it when the app
// builds its container: the home page's practice refresh and invalidation.
// The change feed's refresh of the practice domain and the reload when a
// queued practice entry leaves the queue register themselves beside it.
//
//   ProviderContainer container(offlineRecordOverrides() + practiceOverrides() + the app's start values);
#include "core/di/provider.h"

#include <vector>

namespace verdane {

std::vector<ProviderOverride> practiceOverrides();

}  // namespace verdane
