// Waits that resume later hand their waiter back the context it suspended in
// (a page read's snapshot rides on it): the operation chain's turns and the
// sign-in store's shared runs and completions.
#include "core/auth/single_flight.h"
#include "core/platform/task_context.h"
#include "core/storage/operation_chain.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace verdane::test {
namespace {

struct Marker : TaskContext {};

// Suspends on `wait`, then notes the context it resumed in.
QCoro::Task<> noteContextAfter(std::function<QCoro::Task<>()> wait, std::shared_ptr<TaskContext>& seen, bool& done) {
    auto waiting = wait();
    co_await std::move(waiting);
    seen = TaskContext::current();
    done = true;
}

QCoro::Task<> awaitTurn(const OperationChain::Turn& turn) {
    auto ready = turn.ready();
    co_await ready;
}

TEST(TaskContextTest, LaterResumptionsKeepTheWaitersContext) {
    struct Case {
        const char* name;
        // Makes the wait and returns what ends it.
        std::function<std::function<void()>(std::function<QCoro::Task<>()>&)> arrange;
    };
    OperationChain chain;
    std::unique_ptr<OperationChain::Turn> earlier;
    std::unique_ptr<OperationChain::Turn> own;
    Completion completion;
    SingleFlight<void> flight;
    Completion flightEnd;
    const Case cases[] = {
        {"operation chain turn",
         [&](std::function<QCoro::Task<>()>& wait) -> std::function<void()> {
             earlier = std::make_unique<OperationChain::Turn>(chain.join());
             own = std::make_unique<OperationChain::Turn>(chain.join());
             wait = [&] { return awaitTurn(*own); };
             return [&] { earlier.reset(); };
         }},
        {"completion",
         [&](std::function<QCoro::Task<>()>& wait) -> std::function<void()> {
             wait = [&] { return completion.wait(); };
             return [&] { completion.complete(); };
         }},
        {"joined shared run",
         [&](std::function<QCoro::Task<>()>& wait) -> std::function<void()> {
             auto started = flight.run([&] { return flightEnd.wait(); });
             Q_UNUSED(started);
             wait = [&] { return flight.joinRunning(); };
             return [&] { flightEnd.complete(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<QCoro::Task<>()> wait;
        const std::function<void()> end = c.arrange(wait);
        const auto marker = std::make_shared<Marker>();
        std::shared_ptr<TaskContext> seen;
        bool done = false;
        std::optional<QCoro::Task<>> task;
        {
            TaskContext::Scope scope(marker);
            task.emplace(noteContextAfter(wait, seen, done));
        }
        EXPECT_FALSE(done) << "the wait suspends";
        EXPECT_EQ(TaskContext::current(), nullptr);
        end();
        ASSERT_TRUE(spinUntil([&] { return done; }));
        EXPECT_EQ(seen, marker);
    }
}

// `value` once `done` completes.
QCoro::Task<std::shared_ptr<int>> valueOnceDone(Completion& done, std::shared_ptr<int> value) {
    auto waiting = done.wait();
    co_await std::move(waiting);
    co_return value;
}

// Every caller of a shared run gets its value, and the run keeps nothing once
// the last has it: the next run does not free the previous one's value.
TEST(SingleFlightTest, TheLastWaiterTakesTheValueAndTheRunKeepsNone) {
    SingleFlight<std::shared_ptr<int>> flight;
    Completion end;
    const auto value = std::make_shared<int>(7);
    const auto start = [&end, &value] { return valueOnceDone(end, value); };
    auto first = flight.run(start);
    auto second = flight.run(start);
    end.complete();
    const std::shared_ptr<int> a = await(std::move(first));
    const std::shared_ptr<int> b = await(std::move(second));
    EXPECT_EQ(a, value);
    EXPECT_EQ(b, value);
    EXPECT_EQ(value.use_count(), 3);  // here and the two callers'
}

}  // namespace
}  // namespace verdane::test
