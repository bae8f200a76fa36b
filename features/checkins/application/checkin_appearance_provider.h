#pragma once
// The definition of one check-in for the views that draw its icon or its
// agents: taken from the check-in list, else read alone, else none. It never fails.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <optional>

namespace verdane {

using CheckinAppearance = StateNotifier<std::optional<TavixCheckin>>;
extern const ProviderFamily<CheckinAppearance, qint64> checkinAppearanceProvider;

}  // namespace verdane
