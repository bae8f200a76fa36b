#pragma once
// Whether a daily check-in is possible now, for the app-bar buttons: false
// for a signed-out user without any request; otherwise the status's
// `claimable`, read again at the next claim time the service gives (at most
// 24 hours ahead, 60 seconds once it has passed) by a timer of its own.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

namespace verdane {

using DailyRewardAvailability = StateNotifier<AsyncValue<bool>>;
// Auto-dispose: lives while a button watches it.
extern const Provider<DailyRewardAvailability> dailyRewardAvailableProvider;

// True only for a loaded true.
bool dailyRewardClaimable(const AsyncValue<bool>& value);

}  // namespace verdane
