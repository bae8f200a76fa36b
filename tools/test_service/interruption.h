#pragma once
// Waits that a reset cuts short, so that a stalled or delayed answer never
// outlives its test.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace verdane::test_service {

class Interruption {
public:
    // Sleeps for `ms`; false when interrupted before the time was up.
    bool sleepFor(int ms);
    // Ends every wait now in progress.
    void interruptAll();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
};

}  // namespace verdane::test_service
