// The event loop's timers behind OneShotTimers: a cancelled or dropped handle
// never runs, an action may replace its own handle, and a repeating timer
// re-arms itself until stopped.
#include "core/utils/one_shot_timers.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace verdane::test {
namespace {

TEST(OneShotTimersTest, RunsOnceUnlessCancelledOrDropped) {
    const std::shared_ptr<OneShotTimers> timers = systemOneShotTimers();
    int ran = 0, cancelled = 0, dropped = 0;
    auto kept = timers->start(1ms, [&] { ++ran; });
    auto stopped = timers->start(1ms, [&] { ++cancelled; });
    stopped->cancel();
    // The returned handle is a temporary that ends with this statement, which is what drops the
    // timer.
    timers->start(1ms, [&] { ++dropped; });
    ASSERT_TRUE(spinUntil([&] { return ran == 1; }));
    // The condition never holds, so this spins to its limit and gives the cancelled and dropped
    // timers their chance to run wrongly.
    spinUntil([] { return false; }, 20);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(kept->active());
    EXPECT_FALSE(stopped->active());
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(dropped, 0);
}

TEST(OneShotTimersTest, AnActionMayReplaceItsOwnHandle) {
    const std::shared_ptr<OneShotTimers> timers = systemOneShotTimers();
    std::unique_ptr<PendingTimer> handle;
    int runs = 0;
    // Captures itself, `handle` and `runs` by reference, so all three must outlive the last run.
    // Runs 1 and 2 assign `handle` from inside the action it stands for, which destroys the old
    // handle during its own call. Run 3 starts nothing.
    std::function<void()> again = [&] {
        if (++runs < 3) {
            handle = timers->start(1ms, again);
        }
    };
    handle = timers->start(1ms, again);
    ASSERT_TRUE(spinUntil([&] { return runs == 3; }));
}

TEST(OneShotTimersTest, ARepeatingTimerRunsUntilStopped) {
    int runs = 0;
    RepeatingTimer repeating(systemOneShotTimers(), 1ms, [&] { ++runs; });
    repeating.start();
    ASSERT_TRUE(spinUntil([&] { return runs >= 3; }));
    repeating.stop();
    // The wait may end after more than three runs, so the count at the stop is what must hold.
    const int stoppedAt = runs;
    spinUntil([] { return false; }, 20);
    EXPECT_EQ(runs, stoppedAt);
    EXPECT_FALSE(repeating.active());
}

}  // namespace
}  // namespace verdane::test
