// The goal repository's complete-snapshot download and cache rules, and the
// custom-seed repository, over the test service and the real key-value store.
#include "core/storage/storage_service.h"
#include "tests/features/goals/goal_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Adds what the repository tests share: a thrown Failure turned into a value, goals reduced to
// their ids, and page downloads counted from the requests the test service recorded.
class GoalRepositoryTest : public GoalServiceTest {
protected:
    // Runs the task to its end and hands back the Failure it threw. An empty optional means the
    // call succeeded, and an exception of another type passes through and fails the test.
    static std::optional<Failure> failureOf(QCoro::Task<QList<Goal>>&& task) {
        try {
            await(std::move(task));
        } catch (const Failure& failure) {
            return failure;
        }
        return std::nullopt;
    }
    static QStringList idsOf(const QList<Goal>& goals) {
        QStringList ids;
        for (const Goal& goal : goals) {
            ids.append(goal.id);
        }
        return ids;
    }
    // Compares the whole query string, so a changed page size or parameter order counts as zero
    // reads.
    int pageReads(int page) const {
        int count = 0;
        for (const RecordedRequest& request : service().requests("GET", "/api/goals/all")) {
            count += request.query == QStringLiteral("page=%1&pageSize=20").arg(page) ? 1 : 0;
        }
        return count;
    }
    // Writes straight to the cache, past the repository and the service, so a test can tell a
    // cached answer from a downloaded one.
    void cacheOne(const std::string& id) { await(goalCache()->cacheGoals({Goal::fromJson(goalJson(id, "Cached"))})); }
};

TEST_F(GoalRepositoryTest, ThreeFullPagesMakeOneSnapshotInPageOrder) {
    // At 20 goals a page, 41 goals make pages of 20, 20 and 1, so page 3 is the last and holds
    // only g41.
    std::vector<Json> all = numberedGoals(1, 41);
    seedGoals(all);
    const QList<Goal> goals = await(goalRepository()->refreshGoals());
    ASSERT_EQ(goals.size(), 41);
    EXPECT_EQ(goals.first().id, QStringLiteral("g1"));
    EXPECT_EQ(goals.last().id, QStringLiteral("g41"));
    EXPECT_EQ(await(goalCache()->getCachedGoals()), goals);
    // One read of the last page shows that a consistent download is accepted at the first attempt.
    EXPECT_EQ(pageReads(3), 1);
}

TEST_F(GoalRepositoryTest, TotalsThatChangeBetweenPagesAreReadAgainOnce) {
    // The first attempt sees 41 goals on page 1 and 42 on page 2; the second is consistent.
    scriptPage(1, numberedGoals(1, 20), 1, 3, 41, 1);
    scriptPage(2, numberedGoals(21, 20), 2, 3, 42, 1);
    // The scripted pages serve the first attempt only; after them the seeded goals answer, with a
    // total of 41 on each page.
    seedGoals(numberedGoals(1, 41));
    const QList<Goal> goals = await(goalRepository()->refreshGoals());
    EXPECT_EQ(goals.size(), 41);
    // Two reads of page 1 show that the retry starts over from the beginning and does not resume
    // at the page that disagreed.
    EXPECT_EQ(pageReads(1), 2);
    EXPECT_EQ(await(goalCache()->getCachedGoals()).size(), 41);
}

// Holds the script as a function because it needs the live fixture, which exists only once the
// test runs.
struct SnapshotRejectionCase {
    const char* name;
    std::function<void(GoalRepositoryTest&)> script;
};

// Each inconsistency is rejected on both attempts; the cache decides what the caller gets.
class GoalSnapshotRejectionTest : public GoalRepositoryTest,
                                  public ::testing::WithParamInterface<SnapshotRejectionCase> {};

TEST_P(GoalSnapshotRejectionTest, NeverReplacesTheCache) {
    GetParam().script(*this);
    // With nothing cached, getAllGoals has no list to fall back on, so the rejection itself
    // reaches the caller.
    const std::optional<Failure> empty = failureOf(goalRepository()->getAllGoals());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty,
              Failure(ServerFailure{QStringLiteral("goalSnapshotChanged"), QStringLiteral("GOAL_SNAPSHOT_CHANGED")}));
    EXPECT_EQ(pageReads(1), 2);

    // The script still applies, so the same call now fails its download again but returns the
    // cached goal.
    cacheOne("kept");
    EXPECT_EQ(idsOf(await(goalRepository()->getAllGoals())), QStringList{QStringLiteral("kept")});
    // refreshGoals reports the failure even though a cached list exists, and the check after it
    // shows that the list was left alone.
    const std::optional<Failure> refreshed = failureOf(goalRepository()->refreshGoals());
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->message(), QStringLiteral("goalSnapshotChanged"));
    EXPECT_EQ(idsOf(await(goalCache()->getCachedGoals())), QStringList{QStringLiteral("kept")});
}

// The name becomes part of the test's name, so it must be unique and free of spaces. Among the
// single-page cases, fewerGoalsThanTheTotal delivers 3 goals and claims 4.
INSTANTIATE_TEST_SUITE_P(
    Rules, GoalSnapshotRejectionTest,
    ::testing::Values(
        SnapshotRejectionCase{"morePagesThanTheLimit", [](GoalRepositoryTest& t) { t.scriptPage(1, {}, 1, 10001, 0); }},
        SnapshotRejectionCase{"negativeTotal", [](GoalRepositoryTest& t) { t.scriptPage(1, {}, 1, 1, -1); }},
        SnapshotRejectionCase{"duplicateIdsAcrossPages",
                              [](GoalRepositoryTest& t) {
                                  // Page 1 holds g1 to g20 and page 2 holds g20 again: 21 rows
                                  // match the total of 21, but only 20 ids differ, so counting
                                  // rows would not catch it.
                                  t.scriptPage(1, GoalServiceTest::numberedGoals(1, 20), 1, 2, 21);
                                  t.scriptPage(2, GoalServiceTest::numberedGoals(20, 1), 2, 2, 21);
                              }},
        SnapshotRejectionCase{
            "fewerGoalsThanTheTotal",
            [](GoalRepositoryTest& t) { t.scriptPage(1, GoalServiceTest::numberedGoals(1, 3), 1, 1, 4); }},
        SnapshotRejectionCase{"pageNumberOutOfStep",
                              [](GoalRepositoryTest& t) {
                                  // The goals and totals agree here, 20 + 1 = 21 with no repeated
                                  // id. The only fault is that the answer for page 2 calls itself
                                  // page 1.
                                  t.scriptPage(1, GoalServiceTest::numberedGoals(1, 20), 1, 2, 21);
                                  t.scriptPage(2, GoalServiceTest::numberedGoals(21, 1), 1, 2, 21);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalRepositoryTest, AnEmptyListIsAValidSnapshotThatEmptiesTheCache) {
    cacheOne("old");
    // The answer to page 1 calls itself page 0 of 0, which is accepted for an empty list although
    // the numbers differ.
    scriptPage(1, {}, 0, 0, 0);
    EXPECT_TRUE(await(goalRepository()->refreshGoals()).isEmpty());
    EXPECT_TRUE(await(goalCache()->getCachedGoals()).isEmpty());
}

TEST_F(GoalRepositoryTest, AFailedPageIsNotReadAgainAndRefreshNeverFallsBack) {
    // 21 goals need a second page, so the error scripted below strikes after page 1 has already
    // arrived.
    seedGoals(numberedGoals(1, 21));
    cacheOne("kept");
    service().script({.method = "GET",
                      .path = "/api/goals/all?page=2&pageSize=20",
                      .status = 500,
                      .envelope = Envelope{.code = 500, .message = "服务繁忙"}});
    const std::optional<Failure> failure = failureOf(goalRepository()->refreshGoals());
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->is<UnexpectedFailure>());
    EXPECT_EQ(failure->message(), QStringLiteral("goalRefreshFailed"));
    // A service error ends the download at once; only pages that contradict each other start a
    // second attempt.
    EXPECT_EQ(pageReads(1), 1);
    // Page 2 still answers with the error, so getAllGoals falls back on the goal cached before the
    // failed refresh.
    EXPECT_EQ(idsOf(await(goalRepository()->getAllGoals())), QStringList{QStringLiteral("kept")});
}

TEST_F(GoalRepositoryTest, WritesKeepTheCacheInStep) {
    seedGoals({goalJson("g1", "Run", [](Json& g) { g["description"] = "Daily"; }), goalJson("g2", "Read")});
    const auto repository = goalRepository();
    await(repository->refreshGoals());

    const Goal completed = await(repository->completeGoal(QStringLiteral("g1")));
    // The update sends only the id and the new status, so the description checked below must
    // survive without being part of the request.
    EXPECT_EQ(service().requests("POST", "/api/goals/update").last().json(),
              Json::parse(R"({"goalId":"g1","status":"COMPLETED"})"));
    EXPECT_EQ(completed.description, QStringLiteral("Daily"));
    EXPECT_EQ(await(goalCache()->getCachedGoals()).first(), completed);

    // Permanent deletion takes one goal out of the cached list, while deleteGoal and restoreGoal
    // below drop the whole cache entry.
    await(repository->permanentlyDeleteGoal(QStringLiteral("g1")));
    EXPECT_EQ(idsOf(await(goalCache()->getCachedGoals())), QStringList{QStringLiteral("g2")});

    await(repository->deleteGoal(QStringLiteral("g2")));
    EXPECT_FALSE(await(storage_->containsKey(QStringLiteral("user_u1_goals_cache"))));
    // Fills the cache again; otherwise the key would already be absent and the checks after
    // restoreGoal would prove nothing.
    await(repository->refreshGoals());
    await(repository->restoreGoal(QStringLiteral("g2")));
    EXPECT_FALSE(await(storage_->containsKey(QStringLiteral("user_u1_goals_cache"))));
    EXPECT_FALSE(await(storage_->containsKey(QStringLiteral("user_u1_goals_last_sync"))));
}

TEST_F(GoalRepositoryTest, FailuresArriveAsFailureValues) {
    const auto repository = goalRepository();
    CreateGoalRequest request;
    request.name = QStringLiteral("Run");
    service().script(
        {.method = "POST", .path = "/api/goals/create", .envelope = Envelope{.code = 400, .message = "名称重复"}});
    try {
        await(repository->createGoal(request));
        // Without this line a call that throws nothing would pass the test unnoticed.
        ADD_FAILURE() << "created";
    } catch (const Failure& failure) {
        // The service's refusal travels as the failure's cause.
        EXPECT_EQ(failure.message(), QStringLiteral("goalRefreshFailed"));
        // The message is only a general key, so the service's own text has to be looked for in the
        // full description.
        EXPECT_NE(failure.toString().indexOf(QStringLiteral("名称重复")), -1) << failure.toString().toStdString();
    }
    EXPECT_TRUE(await(goalCache()->getCachedGoals()).isEmpty());
}

TEST_F(GoalRepositoryTest, CustomSeedsFallBackOnTheirCacheAndRefreshItAfterChanges) {
    const auto repository = seedRepository();
    const CustomSeed calm = await(repository->createCustomSeed(QStringLiteral("Calm"), QStringLiteral("Restless")));
    // Reads the stored text itself. A missing entry becomes an empty string with a count of 0, so
    // it fails the check like any wrong value.
    EXPECT_EQ(await(storage_->get<QString>(QStringLiteral("user_u1_custom_seeds_cache")))
                  .value_or(QString())
                  .count(QStringLiteral("Calm")),
              1);

    service().script({.method = "GET",
                      .path = "/api/custom-seeds/list",
                      .status = 500,
                      .envelope = Envelope{.code = 500, .message = "服务繁忙"}});
    EXPECT_EQ(await(repository->getAllCustomSeeds()), (QList<CustomSeed>{calm}));

    // With the cached copy gone and the list request still failing, there is nothing left to
    // return.
    await(storage_->remove(QStringLiteral("user_u1_custom_seeds_cache")));
    // Written out because failureOf accepts only tasks that yield a list of goals.
    try {
        await(repository->getAllCustomSeeds());
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        // The service's text is the message itself here, unlike the goal calls above, which put a
        // general key in front of it.
        EXPECT_EQ(failure, Failure(ServerFailure{QStringLiteral("服务繁忙"), std::nullopt}));
    }
}

// A page that started a call and then went lets its repository go before the
// answer arrives; the call still ends as it would have, cache and all.
TEST_F(GoalRepositoryTest, ACallOutlivesTheRepositoryThatStartedIt) {
    // 21 goals take two pages, so the download still has a page to ask for after its repository is
    // gone.
    seedGoals(numberedGoals(1, 21));
    auto downloading = startTask(goalRepository()->getAllGoals());
    finish(downloading);
    ASSERT_FALSE(downloading.error());
    EXPECT_EQ(downloading.value()->size(), 21);
    EXPECT_EQ(await(goalCache()->getCachedGoals()).size(), 21);

    CreateGoalRequest request;
    request.name = QStringLiteral("Swim");
    auto creating = startTask(goalRepository()->createGoal(request));
    finish(creating);
    ASSERT_FALSE(creating.error());
    // The 21 downloaded goals plus the created one: creation adds to the cached list and does not
    // clear it.
    EXPECT_EQ(await(goalCache()->getCachedGoals()).size(), 22);

    auto seeding = startTask(seedRepository()->createCustomSeed(QStringLiteral("Calm"), std::nullopt));
    finish(seeding);
    ASSERT_FALSE(seeding.error());
    EXPECT_EQ(await(storage_->get<QString>(QStringLiteral("user_u1_custom_seeds_cache")))
                  .value_or(QString())
                  .count(QStringLiteral("Calm")),
              1);
}

}  // namespace
}  // namespace verdane::test
