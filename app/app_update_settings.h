#pragma once
// Joins the settings pages to the updates feature: the update row and About
// open the update page, and About learns whether this build updates itself
// from the website.
#include "core/di/provider.h"

#include <vector>

namespace verdane {

std::vector<ProviderOverride> updateSettingsOverrides();

}  // namespace verdane
