#pragma once
// The practice views that features below this one open through their hooks:
// the entry detail page from a commitment's "查看所属练习", and the entry
// composer from the offline queue page for a queued practice entry. The app
// adds them to its container beside practiceOverrides().
#include "core/di/provider.h"

#include <vector>

namespace verdane {

std::vector<ProviderOverride> practiceViewOverrides();

}  // namespace verdane
