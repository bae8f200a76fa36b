// The history read gate on a hand-moved clock: when waiting readers are let
// through, how scrolling views hold the gate, and what a disposed gate tells
// its readers.
#include "core/error/app_exceptions.h"
#include "features/verdane/application/history_read_gate.h"
#include "tests/features/verdane/application/manual_gate_timer.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <map>
#include <vector>

namespace verdane::test {
namespace {

using std::chrono::milliseconds;

// When one reader got through (or failed), on the manual clock.
struct ReaderOutcome {
    // A reader ends with one of the two set: the time if it passed, the text if the gate failed
    // it. Both are empty while it waits.
    std::optional<milliseconds> passedAt;
    std::optional<QString> failure;
    bool settled() const { return passedAt || failure; }
};

// The parameters are taken by value and so live in the coroutine's own frame. The reader can
// therefore still record its outcome after the caller has returned and the gate is gone.
QCoro::Task<> gateReader(QCoro::Task<> waiting, std::shared_ptr<ManualClock> clock,
                         std::shared_ptr<ReaderOutcome> outcome) {
    try {
        co_await std::move(waiting);
        outcome->passedAt = clock->now;
    } catch (const AppException& error) {
        outcome->failure = error.toString();
    }
}

// Woken readers resume from the event loop.
void gateDrainEvents() {
    // Several passes, because a resumed reader may itself post events that need another turn of
    // the loop.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

class HistoryReadGateTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<HistoryReadGate> gate = std::make_unique<HistoryReadGate>(std::make_unique<ManualGateTimer>(clock));
    // Keeps the reader tasks for the length of the test, since ask() returns while they may still
    // be waiting.
    std::vector<QCoro::Task<>> readers;

    std::shared_ptr<ReaderOutcome> ask() {
        auto outcome = std::make_shared<ReaderOutcome>();
        readers.push_back(gateReader(gate->waitForIdle(), clock, outcome));
        // Runs the loop before returning, so a reader asking at an open or disposed gate has
        // already settled when the caller looks.
        gateDrainEvents();
        return outcome;
    }
    // Moves the clock, letting woken readers run at the moment they were woken.
    void at(int ms) {
        // Stops at each due time on the way. With a shot due at 3000, a single jump to 10000 would
        // let the reader run with the clock at 10000 and record that instead of 3000.
        while (clock->due && *clock->due <= milliseconds(ms)) {
            clock->advanceTo(*clock->due);
            gateDrainEvents();
        }
        clock->advanceTo(milliseconds(ms));
        gateDrainEvents();
    }
};

// One step of a scripted timeline: at `ms`, a view starts or stops scrolling,
// or a reader asks to pass.
struct GateStep {
    int ms;
    enum { enter, leave, ask } what;
    char who;  // the view, or the reader's name
};

TEST_F(HistoryReadGateTest, ReadersPassWhenTheStartupDelayOrTheQuietPeriodEnds) {
    struct Case {
        const char* name;
        std::vector<GateStep> steps;
        std::map<char, int> passAt;  // reader -> ms
    };
    // The start-up delay ends at 3000 ms, and the quiet period lasts 700 ms after the last view
    // stops: a scroll that ends at 1500 opens the gate at 2200, one that ends at 5000 at 5700.
    // Views are counted as a set, so A entering twice needs one leave, at 400, to open at 1100.
    // Once open, the gate stays open until a view scrolls, so a reader asking at 3200 passes at
    // 3200.
    const std::vector<Case> cases = {
        {"no view: the start-up delay", {{1000, GateStep::ask, 'r'}}, {{'r', 3000}}},
        {"a short scroll opens before the start-up delay would",
         {{500, GateStep::ask, 'r'}, {1000, GateStep::enter, 'A'}, {1500, GateStep::leave, 'A'}},
         {{'r', 2200}}},
        {"two views: the quiet period follows the last one",
         {{100, GateStep::ask, 'r'},
          {500, GateStep::enter, 'A'},
          {1000, GateStep::enter, 'B'},
          {1200, GateStep::leave, 'A'},
          {1500, GateStep::leave, 'B'}},
         {{'r', 2200}}},
        {"a view announced twice is withdrawn once",
         {{100, GateStep::ask, 'r'},
          {200, GateStep::enter, 'A'},
          {300, GateStep::enter, 'A'},
          {400, GateStep::leave, 'A'}},
         {{'r', 1100}}},
        {"withdrawing a view that never scrolled changes nothing",
         {{100, GateStep::ask, 'r'}, {1000, GateStep::leave, 'Z'}},
         {{'r', 3000}}},
        {"withdrawing a stranger while a view scrolls keeps the gate shut",
         {{100, GateStep::ask, 'r'},
          {200, GateStep::enter, 'A'},
          {300, GateStep::leave, 'Z'},
          {5000, GateStep::leave, 'A'}},
         {{'r', 5700}}},
        {"a scroll after opening holds new readers, not released ones",
         {{100, GateStep::ask, 'r'},
          {3500, GateStep::enter, 'A'},
          {3600, GateStep::ask, 's'},
          {4000, GateStep::leave, 'A'}},
         {{'r', 3000}, {'s', 4700}}},
        {"a reader that asks while open passes at once", {{3200, GateStep::ask, 'r'}}, {{'r', 3200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new clock and gate starting at zero, so no open state or pending shot
        // carries over.
        clock = std::make_shared<ManualClock>();
        gate = std::make_unique<HistoryReadGate>(std::make_unique<ManualGateTimer>(clock));
        std::map<char, std::shared_ptr<ReaderOutcome>> outcomes;
        // The gate tells views apart by address. A std::map never moves its values, so a name
        // keeps the same address through the whole case.
        std::map<char, int> views;  // distinct objects per view name
        for (const auto& step : c.steps) {
            // The clock moves before the step is taken, so a shot due by then fires first and the
            // gate is in its state for that moment.
            at(step.ms);
            switch (step.what) {
                case GateStep::enter:
                    gate->setInteracting(&views[step.who], true);
                    break;
                case GateStep::leave:
                    gate->setInteracting(&views[step.who], false);
                    break;
                case GateStep::ask:
                    outcomes[step.who] = ask();
                    break;
            }
        }
        // Goes well past the latest expected time, 5700, so a reader that still has no time was
        // really held.
        at(10000);
        for (const auto& [reader, expected] : c.passAt) {
            ASSERT_TRUE(outcomes[reader]->passedAt) << reader;
            EXPECT_EQ(outcomes[reader]->passedAt->count(), expected) << reader;
        }
    }
}

TEST_F(HistoryReadGateTest, DisposeFailsWaitingAndLaterReaders) {
    const auto waiting = ask();
    // 1000 is before the start-up delay ends at 3000, so the reader is still waiting when the gate
    // is disposed.
    at(1000);
    // Any address can stand for a view; the fixture's own serves here.
    gate->setInteracting(this, true);
    gate->dispose();
    gateDrainEvents();
    const QString ended = QStringLiteral("AppException: 历史读取已结束，本机内容已保留");
    ASSERT_TRUE(waiting->failure);
    EXPECT_EQ(*waiting->failure, ended);
    EXPECT_FALSE(waiting->passedAt);

    // Nothing reopens a disposed gate.
    gate->setInteracting(this, false);
    // On a live gate the withdrawal would start the quiet period, so the clock moves far beyond
    // both that and the start-up delay before the next reader asks.
    at(10000);
    const auto later = ask();
    ASSERT_TRUE(later->failure);
    EXPECT_EQ(*later->failure, ended);
}

TEST_F(HistoryReadGateTest, AReaderOutlivesTheGateItWaitsOn) {
    const auto waiting = ask();
    // Destroys the gate without calling dispose() first. The waiting reader must still be failed,
    // not left hanging, and must not touch the gate when it resumes.
    gate.reset();
    gateDrainEvents();
    ASSERT_TRUE(waiting->failure);
    EXPECT_FALSE(waiting->passedAt);
}

TEST(HistoryReadGateQtTimerTest, FiresOnceAndARestartReplacesThePendingShot) {
    auto timer = makeQtGateTimer();
    int first = 0;
    int second = 0;
    timer->start(milliseconds(5), [&] { ++first; });
    // Started before the loop has run, so the 5 ms shot cannot have fired yet and must be replaced
    // by this one.
    timer->start(milliseconds(10), [&] { ++second; });
    ASSERT_TRUE(spinUntil([&] { return second == 1; }, 2000));
    // Would raise second to 2 if stop() did not cancel it.
    timer->start(milliseconds(5), [&] { ++second; });
    timer->stop();
    // A later timer fires after the stopped one would have.
    bool later = false;
    QTimer::singleShot(milliseconds(20), [&] { later = true; });
    ASSERT_TRUE(spinUntil([&] { return later; }));
    // Checked at the end, when the replaced 5 ms shot has had ample time to fire.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace verdane::test
