// The two faults behind the coroutine rule of docs/coroutines.md, shown on
// the compiler we build with, beside the forms the rule asks for.
#include <QCoroTask>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include "tests/support/async.h"

#include <chrono>

namespace verdane::test {
namespace {

// Counts its lives; its destructor touches nothing but the counters.
struct Counted {
    static inline int made = 0;
    static inline int ended = 0;
    Counted() { ++made; }
    Counted(const Counted&) { ++made; }
    ~Counted() { ++ended; }
    static void reset() { made = ended = 0; }
};

QCoro::Task<int> oneLater() {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await std::move(pause);
    co_return 1;
}

// The task is a temporary inside the co_await expression, in a condition.
QCoro::Task<bool> awaitInsideTheCondition() {
    if (co_await oneLater() == 1) {  // the form the rule forbids
        co_return true;
    }
    co_return false;
}

// The rule's form: the task is made in a statement of its own, then awaited by name.
QCoro::Task<bool> awaitTheNamedTask() {
    auto later = oneLater();
    if (co_await std::move(later) == 1) {
        co_return true;
    }
    co_return false;
}

TEST(CoroutineRuleTest, AnAwaitedTemporaryInAConditionCrashesWhileTheNamedTaskDoesNot) {
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(await(awaitInsideTheCondition()), "");
#else
    GTEST_SKIP() << "the crash is g++ 12's; the rule keeps the code safe on any compiler";
#endif
    EXPECT_TRUE(await(awaitTheNamedTask()));
}

// A coroutine lambda keeps its captures in the lambda object, not in the
// coroutine's frame: once a temporary lambda is gone, so are its captures.
TEST(CoroutineRuleTest, ACoroutineLambdasCapturesDieBeforeItResumesUnlessPassedAsParameters) {
    Counted::reset();
    int endedAtResume = -1;
    auto capturing = [kept = Counted{}, &endedAtResume]() -> QCoro::Task<> {  // the form the rule forbids
        (void)kept;
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await std::move(pause);
        endedAtResume = Counted::ended;
    }();
    const int madeByCapture = Counted::made;
    await(std::move(capturing));
    EXPECT_EQ(endedAtResume, madeByCapture) << "every copy of the capture was destroyed before the body went on";

    // The rule's form: what the body needs is a parameter, copied into the frame.
    Counted::reset();
    auto passing = [](Counted kept, int* endedAtResume) -> QCoro::Task<> {
        (void)kept;
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await std::move(pause);
        *endedAtResume = Counted::ended;
    }(Counted{}, &endedAtResume);
    const int madeByParameter = Counted::made;
    await(std::move(passing));
    EXPECT_LT(endedAtResume, madeByParameter) << "the frame's copy lives until the body ends";
}

}  // namespace
}  // namespace verdane::test
