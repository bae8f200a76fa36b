#pragma once
// A pause of a coroutine on OneShotTimers, so that a test clock can drive it:
//
//   auto pausing = timerWait(timers, std::chrono::milliseconds(800));
//   co_await std::move(pausing);
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace verdane {

QCoro::Task<> timerWait(std::shared_ptr<OneShotTimers> timers, std::chrono::milliseconds delay);

}  // namespace verdane
