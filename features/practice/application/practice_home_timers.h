#pragma once
// The timers of the practice home's 30-second tick; tests give manual ones.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"

namespace verdane {

extern const Provider<OneShotTimers> practiceHomeTimersProvider;

}  // namespace verdane
