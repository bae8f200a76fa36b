// Blocking work on a worker: the waiter gets the work's value or its
// exception on its own thread, the value is handed over rather than kept in a
// second copy, and a pool of one thread runs the works in the order given.
#include "core/platform/blocking_work.h"

#include "core/error/app_exceptions.h"
#include "tests/support/async.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <vector>

namespace verdane::test {
namespace {

TEST(BlockingWorkTest, HandsOverTheValueOrRethrowsTheErrorOnTheWaitersThread) {
    QThread* const waiter = QThread::currentThread();
    std::atomic<QThread*> worker = nullptr;

    // A value that cannot be copied arrives whole, computed off the waiter's thread.
    const std::unique_ptr<int> value = await(runBlocking([&worker] {
        worker = QThread::currentThread();
        return std::make_unique<int>(42);
    }));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 42);
    EXPECT_NE(worker.load(), waiter);

    bool ran = false;
    await(runBlocking([&ran] { ran = true; }));
    EXPECT_TRUE(ran);

    // The work's own exception type reaches the co_await, with or without a value.
    EXPECT_THROW(await(runBlocking([]() -> int { throw NetworkException(QStringLiteral("down")); })),
                 NetworkException);
    EXPECT_THROW(await(runBlocking([] { throw CacheException(QStringLiteral("full")); })), CacheException);
}

TEST(BlockingWorkTest, TheWaiterHoldsTheOnlyCopyOfTheValueAndTheWorkIsReleased) {
    // Nothing else keeps the value or the work's captures once the waiter has
    // resumed: large results are freed when their holder drops them, not by a
    // later turn of the event loop.
    auto captured = std::make_shared<int>(7);
    const std::weak_ptr<int> capture = captured;
    const std::shared_ptr<std::vector<int>> value =
        await(runBlocking([captured = std::move(captured)] { return std::make_shared<std::vector<int>>(1000, *captured); }));
    EXPECT_EQ(value.use_count(), 1);
    EXPECT_TRUE(capture.expired());
    EXPECT_EQ(value->size(), 1000u);
}

TEST(BlockingWorkTest, AWaiterOnAnotherThreadResumesThere) {
    QThread loop;
    loop.start();
    QObject onLoop;
    onLoop.moveToThread(&loop);
    std::atomic<QThread*> resumedOn = nullptr;
    std::atomic<int> result = 0;
    std::atomic<bool> done = false;
    QMetaObject::invokeMethod(&onLoop, [&] {
        [](std::atomic<QThread*>& resumedOn, std::atomic<int>& result, std::atomic<bool>& done) -> QCoro::Task<> {
            auto working = runBlocking([] { return 5; });
            result = co_await std::move(working);
            resumedOn = QThread::currentThread();
            done = true;
        }(resumedOn, result, done)
            .then([] {});
    });
    EXPECT_TRUE(spinUntil([&done] { return done.load(); }));
    EXPECT_EQ(resumedOn.load(), &loop);
    EXPECT_EQ(result.load(), 5);
    loop.quit();
    loop.wait();
}

TEST(BlockingWorkTest, APoolOfOneThreadRunsTheWorksInTheOrderGiven) {
    QThreadPool single;
    single.setMaxThreadCount(1);
    std::vector<int> order;
    std::vector<QCoro::Task<>> works;
    for (int index = 0; index < 20; ++index) {
        works.push_back(runBlocking([&order, index] { order.push_back(index); }, &single));
    }
    for (QCoro::Task<>& work : works) {
        await(std::move(work));
    }
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace verdane::test
