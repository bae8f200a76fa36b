#pragma once
// Which practice the home tab shows, followed as the plugin switches and the
// plans change.
#include "features/practice/domain/practice_type.h"

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class ProviderContainer;

// The home tab's practice type now: the plans are read only while a practice plugin is on.
std::optional<PracticeType> currentHomePracticeType(ProviderContainer& container);

// Calls `changed` with the type at once and whenever it changes, until the
// answered object is dropped.
std::shared_ptr<void> watchHomePracticeType(ProviderContainer& container,
                                            std::function<void(std::optional<PracticeType>)> changed);

}  // namespace verdane
