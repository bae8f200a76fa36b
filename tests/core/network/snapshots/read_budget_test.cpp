// Time limits of history downloads over real HTTPS: the budget counted across
// batches and the deadline of a complete read, both stopping the paging.
#include "core/network/snapshots/read_complete_snapshot.h"
#include "core/network/snapshots/read_failures.h"
#include "core/network/snapshots/snapshot_read_budget.h"
#include "tests/core/network/snapshots/snapshot_fixture.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

class ReadBudgetTest : public SnapshotTest {
protected:
    // Pages 1..count of the history, each answered after delayMs.
    void answerHistory(int count, int delayMs) {
        for (int page = 1; page <= count; ++page) {
            service().script({.path = QStringLiteral("/api/history?page=%1").arg(page),
                              .envelope = Envelope{.data = Json::array({page})},
                              .delayMs = delayMs});
        }
    }
    QCoro::Task<Json> historyPage(int page) {
        QueryParameters query;
        query.emplace_back(QStringLiteral("page"), QString::number(page));
        return api().get(QStringLiteral("/history"), std::move(query));
    }
    int historyRequests() { return service().requests("GET", "/api/history").size(); }
};

// Awaits `page` and notes that it answered.
QCoro::Task<Json> noting(QCoro::Task<Json> page, bool& answered) {
    Json answer = co_await std::move(page);
    answered = true;
    co_return answer;
}

QString networkMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const NetworkException& e) {
        return e.message();
    }
    return QStringLiteral("no NetworkException");
}

TEST_F(ReadBudgetTest, TheBudgetCutsTheBatchThatWouldOverrunIt) {
    // Two batches leave 600 ms of the budget for the requests' own time; the third overruns it.
    answerHistory(4, 700);
    SnapshotReadBudget budget({.limit = 2000ms});
    EXPECT_EQ(await(budget.read([&] { return historyPage(1); })), Json::array({1}));
    EXPECT_EQ(await(budget.read([&] { return historyPage(2); })), Json::array({2}));

    bool thirdAnswered = false;
    auto third = [&] { return noting(historyPage(3), thirdAnswered); };
    EXPECT_EQ(networkMessage([&] { await(budget.read(third)); }), kSnapshotReadBudgetExhaustedMessage);
    EXPECT_FALSE(thirdAnswered) << "the third batch was not cut";

    // Spent: nothing more is read.
    EXPECT_EQ(networkMessage([&] { budget.checkActive(); }), kSnapshotReadBudgetExhaustedMessage);
    EXPECT_EQ(networkMessage([&] { await(budget.read([&] { return historyPage(4); })); }),
              kSnapshotReadBudgetExhaustedMessage);
    EXPECT_EQ(historyRequests(), 3);
    // The cut batch runs on to its end, unawaited.
    EXPECT_TRUE(spinUntil([&] { return thirdAnswered; }));
}

TEST_F(ReadBudgetTest, OnlyTheTimeOfBatchesCounts) {
    answerHistory(3, 100);
    int waits = 0;
    SnapshotReadBudget budget({.beforeBatch =
                                   [&] {
                                       ++waits;
                                       return QCoro::sleepFor(400ms);
                                   },
                               .limit = 1000ms});
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(await(budget.read([&] { return historyPage(page); })), Json::array({page}));
        spinUntil([] { return false; }, 100);
    }
    EXPECT_EQ(waits, 3);
    EXPECT_NO_THROW(budget.checkActive());
}

TEST_F(ReadBudgetTest, ABatchThatReturnsAsTheBudgetEndsStillFails) {
    SnapshotReadBudget budget({.limit = 150ms});
    // Busy without yielding, so no timer can cut it: only the check after it sees the time.
    auto busy = []() -> QCoro::Task<int> {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 150) {
        }
        co_return 1;
    };
    EXPECT_EQ(networkMessage([&] { await(budget.read(busy)); }), kSnapshotReadBudgetExhaustedMessage);
}

TEST_F(ReadBudgetTest, AWaitPastItsLimitIsAPassingTimeout) {
    answerHistory(1, 0);
    service().script({.path = "/api/history?page=2", .envelope = Envelope{.data = Json::array({2})}, .delayMs = 500});
    EXPECT_EQ(await(withTimeout(historyPage(1), 2000ms)), Json::array({1}));

    bool lateAnswer = false;
    auto slow = [&] { return noting(historyPage(2), lateAnswer); };
    std::exception_ptr failure;
    try {
        await(withTimeout(slow(), 200ms));
    } catch (const TimeoutException&) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    EXPECT_FALSE(lateAnswer);
    EXPECT_TRUE(isTransientReadError(failure));
    // The abandoned read runs to its end without anyone waiting.
    EXPECT_TRUE(spinUntil([&] { return lateAnswer; }));
}

// Reads pages until one is empty, checking the deadline between pages.
QCoro::Task<Json> readWholeHistory(CompleteReadCheck check, std::function<QCoro::Task<Json>(int)> page) {
    Json all = Json::array();
    for (int number = 1;; ++number) {
        check();
        auto pendingItems = page(number);
        Json items = co_await std::move(pendingItems);
        if (items.empty()) {
            co_return all;
        }
        for (const Json& item : items) {
            all.push_back(item);
        }
    }
}

TEST_F(ReadBudgetTest, ACompleteReadStopsPagingAtItsDeadline) {
    answerHistory(2, 100);
    service().script({.path = "/api/history?page=3", .envelope = Envelope{.data = Json::array()}});
    const auto page = [this](int number) { return historyPage(number); };
    EXPECT_EQ(
        await(readCompleteSnapshot([&](CompleteReadCheck check) { return readWholeHistory(check, page); }, 2000ms)),
        Json::array({1, 2}));

    // Page 2 arrives only after the deadline: the read fails then, and page 3 is never asked for.
    service().reset();
    answerHistory(1, 0);
    service().script({.path = "/api/history?page=2", .envelope = Envelope{.data = Json::array({2})}, .delayMs = 800});
    service().script({.path = "/api/history?page=3", .envelope = Envelope{.data = Json::array()}});
    EXPECT_EQ(
        networkMessage([&] {
            await(readCompleteSnapshot([&](CompleteReadCheck check) { return readWholeHistory(check, page); }, 500ms));
        }),
        kCompleteReadUnfinishedMessage);
    ASSERT_TRUE(spinUntil([&] { return historyRequests() == 2; }));
    spinUntil([] { return false; }, 900);
    EXPECT_EQ(historyRequests(), 2) << "the paging went on after the deadline";
}

}  // namespace
}  // namespace verdane::test
