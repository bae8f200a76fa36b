/*
 * Lets waits end early: sleepFor returns true after its full time, or false once interruptAll has
 * raised the generation it noted at its start.
 */
#include "interruption.h"

#include <chrono>

namespace verdane::test_service {

bool Interruption::sleepFor(int ms) {
    std::unique_lock lock(mutex_);
    const auto generation = generation_;
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return generation_ != generation; });
}

void Interruption::interruptAll() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

}  // namespace verdane::test_service
