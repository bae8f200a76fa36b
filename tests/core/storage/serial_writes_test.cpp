// The writes of one item: one at a time in the order asked, each after the
// earlier ones whatever their outcome, every outcome handed to whoever asked,
// a settle that covers exactly the writes asked before it, and writes that
// land after their owner is gone.
#include "core/storage/serial_writes.h"

#include "core/error/app_exceptions.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace verdane::test {
namespace {

// Writes that note when they start, then wait until the test ends them (as
// landed or failed) and note how they ended.
class HeldWrites {
public:
    // Returns a function, not a running task: "start" is logged only when SerialWrites calls it,
    // so the log shows when the queue began each write. It captures this, so the HeldWrites must
    // outlive the queued writes.
    SerialWrites::Write write(int id) {
        return [this, id] { return held(this, id); };
    }
    // True from the moment the write suspends in Hold until end() takes its handle out.
    bool running(int id) const { return waiting_.contains(id); }
    // Ends the running write `id` now.
    void end(int id, bool fails) {
        ASSERT_TRUE(running(id)) << "write " << id << " is not running";
        // Stored before the resume, because held() reads it as soon as it continues.
        failing_[id] = fails;
        std::coroutine_handle<> write = waiting_.at(id);
        // Erased first because resume() runs the write on to its end, and writes that follow may
        // add their own handles to this map before it returns.
        waiting_.erase(id);
        write.resume();
    }

    std::vector<std::string> log;

private:
    struct Hold {
        HeldWrites* writes;
        int id;
        bool await_ready() const noexcept { return false; }
        // Parks the handle where end() can find it; nothing else resumes the write.
        void await_suspend(std::coroutine_handle<> write) { writes->waiting_[id] = write; }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> held(HeldWrites* writes, int id) {
        writes->log.push_back("start " + std::to_string(id));
        Hold hold{writes, id};
        co_await hold;
        if (writes->failing_.at(id)) {
            writes->log.push_back("failed " + std::to_string(id));
            throw CacheException(QStringLiteral("write %1 failed").arg(id));
        }
        writes->log.push_back("landed " + std::to_string(id));
    }

    std::map<int, std::coroutine_handle<>> waiting_;
    std::map<int, bool> failing_;
};

// The message of the failure a write ended with; none when it landed.
std::optional<QString> failureText(std::exception_ptr failure) {
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        return e.message();
    } catch (...) {
        // Matches no expected text, so a failure of an unexpected type shows up as a mismatch.
        return QStringLiteral("another failure");
    }
}

// The text must stay the same as the one thrown in HeldWrites::held.
std::optional<QString> expectedFailure(int id, bool fails) {
    return fails ? std::optional<QString>(QStringLiteral("write %1 failed").arg(id)) : std::nullopt;
}

// One write of a case: awaited by its caller, or posted with an ended callback.
struct Asked {
    bool awaited;
    bool fails;
};

// What happened to one asked write.
struct Outcome {
    std::optional<StartedTask<void>> awaited;
    bool ended = false;
    std::exception_ptr postedFailure;

    // An awaited write is judged by its task, a posted one by whether its callback has run.
    bool done() const { return awaited ? awaited->done() : ended; }
    std::exception_ptr failure() const { return awaited ? awaited->error() : postedFailure; }
};

// The posted callback keeps a reference to outcome, so the caller must keep that object in place
// until the write has ended.
void ask(SerialWrites& writes, HeldWrites& held, int id, const Asked& asked, Outcome& outcome) {
    if (asked.awaited) {
        outcome.awaited.emplace(writes.run(held.write(id)));
        return;
    }
    writes.post(held.write(id), [&outcome](std::exception_ptr failure) {
        outcome.ended = true;
        outcome.postedFailure = failure;
    });
}

TEST(SerialWritesTest, EachWriteStartsOnlyOnceTheEarlierOnesHaveEndedAndItsOutcomeGoesToItsCaller) {
    struct Case {
        const char* name;
        std::vector<Asked> writes;
    };
    const Case cases[] = {
        {"posted, all land", {{false, false}, {false, false}, {false, false}}},
        {"posted, the first fails", {{false, true}, {false, false}, {false, false}}},
        {"posted, the middle one fails", {{false, false}, {false, true}, {false, false}}},
        {"awaited, all land", {{true, false}, {true, false}, {true, false}}},
        {"awaited, every one fails", {{true, true}, {true, true}, {true, true}}},
        {"mixed, a posted failure before an awaited write", {{false, true}, {true, false}, {false, false}}},
        {"mixed, an awaited failure before a posted write", {{true, false}, {true, true}, {false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialWrites writes;
        HeldWrites held;
        // Sized once and never grown, since callbacks hold references to the elements.
        std::vector<Outcome> outcomes(c.writes.size());
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            ask(writes, held, int(i) + 1, c.writes[i], outcomes[i]);
        }
        EXPECT_EQ(held.log, std::vector<std::string>{"start 1"}) << "the first write starts as it is asked for";
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            const int id = int(i) + 1;
            ASSERT_TRUE(spinUntil([&] { return held.running(id); }));
            // Gives a write that wrongly starts early the chance to reach the log before it is
            // compared.
            runPendingEvents();
            expected.push_back("start " + std::to_string(id));
            EXPECT_EQ(held.log, expected) << "no later write starts while write " << id << " runs";
            EXPECT_FALSE(outcomes[i].done());
            // Ends this write alone. For "posted, the first fails" the log grows to start 1,
            // failed 1, start 2, landed 2, start 3, landed 3: a failure does not hold up the next
            // write.
            held.end(id, c.writes[i].fails);
            expected.push_back((c.writes[i].fails ? "failed " : "landed ") + std::to_string(id));
            ASSERT_TRUE(spinUntil([&] { return outcomes[i].done(); }));
            EXPECT_EQ(failureText(outcomes[i].failure()), expectedFailure(id, c.writes[i].fails));
        }
        EXPECT_EQ(held.log, expected);
    }
}

// What the writes had done when the settle ended.
QCoro::Task<std::vector<std::string>> logWhenSettled(SerialWrites* writes, const HeldWrites* held) {
    auto settling = writes->settled();
    co_await std::move(settling);
    // Copies the log at the moment the settle resumes; reading it later from the test could
    // already include the start of write 3.
    co_return held->log;
}

TEST(SerialWritesTest, SettledWaitsForExactlyTheWritesAskedBeforeIt) {
    SerialWrites writes;
    HeldWrites held;
    auto idle = startTask(writes.settled());
    EXPECT_TRUE(idle.done()) << "nothing to wait for";

    writes.post(held.write(1));
    writes.post(held.write(2));
    // Asked between writes 2 and 3, which is what the expected log below depends on.
    auto settled = startTask(logWhenSettled(&writes, &held));
    writes.post(held.write(3));
    held.end(1, false);
    ASSERT_TRUE(spinUntil([&] { return held.running(2); }));
    runPendingEvents();
    EXPECT_FALSE(settled.done()) << "write 2 still runs";
    // Ends with a failure, to show that the settle counts a failed write as finished and does not
    // pass its exception on.
    held.end(2, true);
    ASSERT_TRUE(spinUntil([&] { return settled.done(); }));
    ASSERT_FALSE(settled.error()) << "a failed write has ended all the same; its failure is its caller's";
    EXPECT_EQ(*settled.value(), (std::vector<std::string>{"start 1", "landed 1", "start 2", "failed 2"}))
        << "the write asked after the settle is not waited for";
    ASSERT_TRUE(spinUntil([&] { return held.running(3); })) << "it runs once the settle has ended";
    // Let through so that no write is left suspended when the test ends.
    held.end(3, false);
}

TEST(SerialWritesTest, WritesAskedBeforeTheOwnerWentStillLandInOrder) {
    HeldWrites held;
    auto writes = std::make_unique<SerialWrites>();
    std::vector<Outcome> outcomes(3);
    ask(*writes, held, 1, {false, false}, outcomes[0]);
    ask(*writes, held, 2, {true, true}, outcomes[1]);
    ask(*writes, held, 3, {false, false}, outcomes[2]);
    auto settled = startTask(writes->settled());
    // At this point write 1 is held, writes 2 and 3 are still queued and the settle is waiting, so
    // all of them must carry on without the SerialWrites object.
    writes.reset();
    for (const int id : {1, 2, 3}) {
        ASSERT_TRUE(spinUntil([&] { return held.running(id); }));
        // Only write 2 fails, which also shows that the queue moves past a failure once its owner
        // is gone.
        held.end(id, id == 2);
    }
    ASSERT_TRUE(spinUntil([&] { return settled.done() && outcomes[2].done(); }));
    EXPECT_EQ(held.log,
              (std::vector<std::string>{"start 1", "landed 1", "start 2", "failed 2", "start 3", "landed 3"}));
    // The awaiting caller still receives its own failure, although the object it called no longer
    // exists.
    EXPECT_EQ(failureText(outcomes[1].failure()), expectedFailure(2, true));
    EXPECT_TRUE(outcomes[0].done());
    EXPECT_EQ(failureText(outcomes[2].failure()), std::nullopt);
}

}  // namespace
}  // namespace verdane::test
