#pragma once
// What this feature puts into the features below it when the app builds its
// container: the action, commitment and goal repositories wrapped with the
// queue for a signed-in user, the queue banner and page on the home page,
// which home records are still queued, and the edit action dialog's way into
// the queue.
//
//   ProviderContainer container(offlineRecordOverrides() + the app's start values);
#include "core/di/provider.h"

#include <vector>

namespace verdane {

std::vector<ProviderOverride> offlineRecordOverrides();

}  // namespace verdane
