/*
 * Loads the practice history from a test service and from the local store, with a clock the tests
 * move by hand. A full load downloads plans, entries and the schedules that need it, then records
 * through which day the history is complete; a load without refresh judges completeness by that
 * record. When the refresh fails or takes too long, the stored history is still returned, with a
 * warning and not marked complete.
 */
#include "features/practice/application/practice_history_service.h"

#include "tests/features/practice/practice_repository_fixture.h"

namespace verdane::test {
namespace practice_history_test {
namespace {

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kNow = 1767600000000;  // 2026-01-05T08:00:00Z, 16:00 at UTC+8

class PracticeHistoryServiceTest : public PracticeRepositoryFixture {
protected:
    qint64 clock = kNow;
    // The service gets a function, not a time, so setting clock in a test takes effect at the next
    // load without building a new service.
    PracticeHistoryService history{repository, [this] { return clock; }};

    // Days begin at midnight UTC+8. Adding 28,800,000 ms (8 hours) moves to local time, the
    // integer division cuts to whole days, and the subtraction moves back: kNow, 16:00 local,
    // gives 1767542400000, which is 16 hours earlier.
    static qint64 businessDayStart(qint64 t) { return (t + 28'800'000) / kDay * kDay - 28'800'000; }
    QString scheduleQuery(const char* planId) const {
        const QList<RecordedRequest> reads =
            service().requests("GET", QStringLiteral("/api/practice/plans/%1/schedule").arg(planId));
        // An empty string stands for no request at all, which is what the draft and custom plans
        // are checked for.
        return reads.isEmpty() ? QString() : reads.first().query;
    }
};

TEST_F(PracticeHistoryServiceTest, ARefreshDownloadsEveryPlansScheduleAndCoversTheDay) {
    // The extra five seconds and the afternoon hour keep this off a day boundary, so the query
    // shows that the start is rounded down.
    const qint64 started = kNow - 3 * kDay + 5000;
    servePractice(Json{{"plans",
                        {{"running", planJson("running", "STANDARD", {{"startedAt", started}})},
                         {"waiting", planJson("waiting", "STANDARD", {{"status", "PAUSED"}, {"createdAt", kNow - kDay}})},
                         {"draft", planJson("draft", "STANDARD", {{"status", "DRAFT"}})},
                         {"custom", planJson("custom", "CUSTOM", {{"steps", {{{"stepId", "s1"}, {"scheduledAt", 1}}}}})}}},
                       {"entries", {{"e1", entryJson("e1", kNow - 100)}}}});
    const PracticeHistorySnapshot snapshot = await(history.load());
    EXPECT_FALSE(snapshot.warning.has_value()) << snapshot.warning->toStdString();
    EXPECT_TRUE(snapshot.complete);
    EXPECT_EQ(snapshot.loadedAt, kNow);
    EXPECT_EQ(snapshot.plans.size(), 4u);
    EXPECT_EQ(snapshot.entries.size(), 1u);
    // From the start of the day it started to the end of the business day 30 days after now.
    const qint64 until = businessDayStart(kNow + 30 * kDay + kDay);
    EXPECT_TRUE(scheduleQuery("running").startsWith(QStringLiteral("startAt=%1&").arg(businessDayStart(started))));
    EXPECT_TRUE(scheduleQuery("waiting").startsWith(QStringLiteral("startAt=%1&").arg(businessDayStart(kNow - kDay))))
        << "a plan never started counts from its creation";
    EXPECT_TRUE(scheduleQuery("draft").isEmpty());
    EXPECT_TRUE(scheduleQuery("custom").isEmpty()) << "its occurrences came with the plan";
    // The span may be fetched in several windows. The start is therefore looked up in the first
    // request and the end in the last, whatever their number.
    const QList<RecordedRequest> windows = service().requests("GET", "/api/practice/plans/running/schedule");
    EXPECT_TRUE(windows.last().query.endsWith(QStringLiteral("&endAt=%1").arg(until)));
    EXPECT_EQ(service().requests("GET", "/api/practice/entries").size(), 2) << "entries again at the end";
    // The bound is the start of the next business day, so it covers today to its end.
    EXPECT_EQ((*cached(practice_collection::historyState, "coverage"))["completeThrough"],
              businessDayStart(kNow) + kDay);

    // Without refresh the same business day is complete; the next day it is not.
    EXPECT_TRUE(await(history.load(false)).complete);
    // One millisecond past the recorded bound is enough to make the stored history incomplete.
    clock = businessDayStart(kNow) + kDay + 1;
    EXPECT_FALSE(await(history.load(false)).complete);
}

TEST_F(PracticeHistoryServiceTest, AFailedRefreshShowsTheStoredHistoryWithAWarning) {
    servePractice(Json{{"entries", {{"e1", entryJson("e1", kNow - 100)}}}});
    // Puts the entry into the local store first; without it the failed refresh would have nothing
    // to show.
    await(repository->entries());
    // The connection is dropped before a single byte of the first plans page arrives, so the
    // refresh fails without an answer.
    service().script({.path = "/api/practice/plans?page=1&size=100", .dropAfterBytes = 0});
    const PracticeHistorySnapshot snapshot = await(history.load());
    ASSERT_TRUE(snapshot.warning.has_value());
    EXPECT_TRUE(snapshot.warning->startsWith(practiceHistoryWarningPrefix));
    EXPECT_FALSE(snapshot.complete);
    EXPECT_EQ(snapshot.entries.size(), 1u) << "built from what is stored";
}

TEST_F(PracticeHistoryServiceTest, TheRefreshEndsWhenItsBudgetIsSpent) {
    // The third argument is the time the whole refresh may take. The plans answer needs 2000 ms
    // against 100 ms here, so the budget runs out during the first download.
    PracticeHistoryService hurried(repository, [this] { return clock; }, std::chrono::milliseconds(100));
    service().script({.path = "/api/practice/plans?page=1&size=100", .delayMs = 2000});
    const PracticeHistorySnapshot snapshot = await(hurried.load());
    ASSERT_TRUE(snapshot.warning.has_value());
    EXPECT_TRUE(snapshot.warning->contains(QStringLiteral("历史同步暂未完成，本机内容已保留"))) << snapshot.warning->toStdString();
    EXPECT_FALSE(snapshot.complete);
}

}  // namespace
}  // namespace practice_history_test
}  // namespace verdane::test
