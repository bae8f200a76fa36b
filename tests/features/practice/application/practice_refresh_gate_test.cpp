/*
 * Runs refreshes through the gate under a clock the tests move by hand, with held actions that end
 * when a test releases them. A refresh asked for while another runs must share its outcome, an
 * automatic one must wait 30 seconds after a success, and an exception must reach the caller
 * without leaving the gate marked as running. Automatic refreshes pass true as the second argument
 * of run; manual ones leave it out.
 */
#include "features/practice/application/practice_refresh_gate.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace verdane {
namespace practice_refresh_gate_test {
namespace {

using test::await;

// An action the test ends by hand, counting its runs.
struct HeldAction {
    int runs = 0;
    std::shared_ptr<Completion> release = std::make_shared<Completion>();
    bool result = true;

    // A coroutine copies its parameters into its own frame, so a suspended run keeps the
    // completion alive by itself.
    static QCoro::Task<bool> held(std::shared_ptr<Completion> release, bool result) {
        auto waiting = release->wait();
        co_await std::move(waiting);
        co_return result;
    }
    PracticeRefreshGate::Action action() {
        // Reads release and result when the gate starts a run, so the HeldAction must outlive the
        // calls of the returned action.
        return [this] {
            ++runs;
            return held(release, result);
        };
    }
};

class PracticeRefreshGateTest : public ::testing::Test {
protected:
    qint64 now = 1'000'000;
    PracticeRefreshGate gate{[this] { return now; }};
};

TEST_F(PracticeRefreshGateTest, RefreshesAskedWhileOneRunsJoinIt) {
    HeldAction first;
    HeldAction second;
    auto manual = gate.run(first.action());
    auto joining = gate.run(second.action(), true);
    EXPECT_TRUE(gate.running());
    first.release->complete();
    EXPECT_TRUE(await(std::move(manual)));
    EXPECT_TRUE(await(std::move(joining)));
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);
    EXPECT_FALSE(gate.running());
}

TEST_F(PracticeRefreshGateTest, AutomaticRefreshesPauseThirtySecondsAfterASuccessOnly) {
    HeldAction action;
    action.release->complete();
    EXPECT_TRUE(await(gate.run(action.action())));
    now += 10'000;
    EXPECT_TRUE(await(gate.run(action.action(), true)));
    EXPECT_EQ(action.runs, 1) << "an automatic refresh 10 s after a success is skipped";
    now += 5'000;
    await(gate.run(action.action()));
    EXPECT_EQ(action.runs, 2) << "a manual one always runs";
    // This lands exactly 30 s after the manual success, so the limit itself already lets an
    // automatic refresh through.
    now += 30'000;
    await(gate.run(action.action(), true));
    EXPECT_EQ(action.runs, 3) << "30 s later the automatic one runs";

    HeldAction failing;
    failing.result = false;
    failing.release->complete();
    EXPECT_FALSE(await(gate.run(failing.action())));
    now += 10'000;
    // Only 10 s have passed since the success before the failure too, so this run shows that a
    // failure ends the pause.
    EXPECT_FALSE(await(gate.run(failing.action(), true)));
    EXPECT_EQ(failing.runs, 2) << "10 s after a failed refresh an automatic one runs";
    EXPECT_FALSE(gate.lastSuccessAt().has_value());
}

TEST_F(PracticeRefreshGateTest, AThrowOfTheActionIsTheRunsFailure) {
    auto failing = gate.run([]() -> QCoro::Task<bool> { throw std::runtime_error("no repository"); });
    EXPECT_THROW(await(std::move(failing)), std::runtime_error);
    EXPECT_FALSE(gate.running());
    HeldAction action;
    action.release->complete();
    EXPECT_TRUE(await(gate.run(action.action(), true)));
    EXPECT_EQ(action.runs, 1);
}

}  // namespace
}  // namespace practice_refresh_gate_test
}  // namespace verdane
