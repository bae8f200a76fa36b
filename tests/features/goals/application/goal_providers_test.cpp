// The goal and custom-seed entries of the app's container: rebuilt per user,
// renewed by the sign-in clean-ups, wrapped by the offline hook, and the goals
// section's refresh.
#include "core/auth/session_cleanup.h"
#include "features/auth/application/auth_providers.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "tests/features/goals/goal_service_fixture.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class GoalProvidersTest : public GoalSeedsOn<SignedInAppTest> {
protected:
    QString cacheKey() {
        // goalsKey() is asked of the implementation, so the cast holds only while the provider
        // hands out a GoalLocalDatasourceImpl. The provider is read on each call, so the key
        // belongs to whoever is the user at that moment.
        return static_cast<GoalLocalDatasourceImpl*>(container().read(goalLocalDatasourceProvider).get())->goalsKey();
    }
};

TEST_F(GoalProvidersTest, EveryEntryFollowsTheCurrentUser) {
    // seedGoals stores under "u1" only, so the goal can show up once that user signs in, not for
    // the guest.
    seedGoals({goalJson("g1", "Run")});
    EXPECT_EQ(cacheKey(), QStringLiteral("user_guest_goals_cache"));
    // Both handles are kept across the sign-in, so the old objects can be compared with the new
    // ones and the old controller can still be asked whether it is mounted.
    const auto guestController = container().read(goalControllerProvider);
    const auto guestSeeds = container().read(customSeedControllerProvider);
    EXPECT_TRUE(guestController->state().isLoading);

    signIn(QStringLiteral("u1"));
    EXPECT_EQ(cacheKey(), QStringLiteral("user_u1_goals_cache"));
    const auto controller = container().read(goalControllerProvider);
    EXPECT_NE(controller, guestController);
    EXPECT_NE(container().read(customSeedControllerProvider), guestSeeds);
    EXPECT_FALSE(guestController->mounted());
    ASSERT_TRUE(spinUntil([&] { return controller->state().goals.size() == 1; }));
    EXPECT_EQ(container().read(goalApiServiceProvider)->userId(), QStringLiteral("u1"));
    EXPECT_EQ(container().read(customSeedApiServiceProvider)->userId(), QStringLiteral("u1"));

    // This goes from one signed-in user straight to another, which shows that the entries follow
    // the id itself and not just the step from guest to user.
    signIn(QStringLiteral("u2"));
    EXPECT_EQ(cacheKey(), QStringLiteral("user_u2_goals_cache"));
    EXPECT_FALSE(controller->mounted());
    EXPECT_EQ(container().read(goalApiServiceProvider)->userId(), QStringLiteral("u2"));
}

TEST_F(GoalProvidersTest, TheSignInCleanUpsRenewBothControllers) {
    signIn(QStringLiteral("u1"));
    const auto goals = container().read(goalControllerProvider);
    const auto seeds = container().read(customSeedControllerProvider);
    // Waits until the first download has reached the service, so the clean-ups meet a controller
    // that is already at work.
    ASSERT_TRUE(spinUntil([&] { return !service().requests("GET", "/api/goals/all").isEmpty(); }));
    // Runs the entries for both values of the flag. Inside the loop the variable hides the
    // fixture's signIn method.
    for (const bool signIn : {true, false}) {
        for (const SessionCleanupEntry& entry : sessionCleanupEntries(container(), signIn)) {
            entry.invalidate(container());
        }
    }
    // The user is still u1 here, so a different controller can only come from the invalidation,
    // not from a change of user.
    const auto fresh = container().read(goalControllerProvider);
    EXPECT_NE(fresh, goals);
    EXPECT_TRUE(fresh->state().isLoading);
    EXPECT_NE(container().read(customSeedControllerProvider), seeds);
}

TEST_F(GoalProvidersTest, TheOfflineHookDecidesWhichRepositoryIsHandedOut) {
    // The outer pointer is shared by the test and the hook, so both see the same slot. The hook's
    // copy is const, but the slot it points to can still be assigned.
    auto handedOut = std::make_shared<std::shared_ptr<GoalRepository>>();
    // The hook watches the user id, so a sign-in makes it choose again. The first read below
    // happens as a guest.
    openApp({.overrides = {goalRepositoryWrapperProvider.overrideWithValue(std::make_shared<GoalRepositoryWrapper>(
                 [handedOut](Ref& ref, std::shared_ptr<GoalRepository> online) -> std::shared_ptr<GoalRepository> {
                     // A guest keeps the online repository; a signed-in user gets another one around it.
                     if (*ref.watch(currentUserIdProvider) != QStringLiteral("guest")) {
                         // The cast is needed to reach local(): the new repository takes over the
                         // cache of the online one. Its API service gets a null HTTP client, which
                         // is enough because this test only compares repositories and calls
                         // nothing on them.
                         auto* impl = static_cast<GoalRepositoryImpl*>(online.get());
                         *handedOut = std::make_shared<GoalRepositoryImpl>(
                             std::make_shared<GoalRemoteDatasourceImpl>(
                                 std::make_shared<GoalApiService>(nullptr, QString())),
                             impl->local());
                         return *handedOut;
                     }
                     return online;
                 }))}});
    EXPECT_NE(dynamic_cast<GoalRepositoryImpl*>(container().read(goalRepositoryProvider).get()), nullptr);
    // An empty slot shows that the guest went through the branch that returns the online
    // repository.
    EXPECT_FALSE(*handedOut);
    signIn(QStringLiteral("u1"));
    // The repository is read before the slot is checked, because the hook fills the slot when it
    // is asked for one.
    const auto signedIn = container().read(goalRepositoryProvider);
    ASSERT_TRUE(*handedOut);
    EXPECT_EQ(signedIn, *handedOut);
}

TEST_F(GoalProvidersTest, AGoalQueuedWhileTheFirstDownloadRunsStaysInTheList) {
    seedGoals({goalJson("g1", "Run")});
    // The answer to the first page is held back for 300 ms, which leaves time to create a goal
    // while the download is still open.
    service().script({.method = "GET",
                      .path = QStringLiteral("/api/goals/all?page=1&pageSize=20"),
                      .times = 1,
                      .envelope = Envelope{.data = Json{{"items", Json::array({goalJson("g1", "Run")})},
                                                        {"currentPage", 1},
                                                        {"totalPages", 1},
                                                        {"totalItems", 1}}},
                      .delayMs = 300});
    signIn(QStringLiteral("u1"));
    const auto controller = container().read(goalControllerProvider);
    // Waits for the request to arrive, not for its answer; creating the goal any earlier could put
    // it before the download.
    ASSERT_TRUE(spinUntil([&] { return !service().requests("GET", "/api/goals/all").isEmpty(); }));
    CreateGoalRequest request;
    request.name = QStringLiteral("Read");
    request.seedIds = {1};
    ASSERT_TRUE(await(controller->createGoal(request)));
    // The download answers after the goal was queued; the list keeps both.
    const auto ids = [&] {
        QStringList shown;
        for (const Goal& goal : controller->state().goals) {
            shown << goal.name;
        }
        // Sorting makes the comparison independent of where the queued goal is placed in the list.
        shown.sort();
        return shown;
    };
    EXPECT_TRUE(spinUntil([&] { return ids() == QStringList{"Read", "Run"}; })) << ids().join(',').toStdString();
    // The wait above ends the first moment both goals are shown. Running the remaining events and
    // checking again catches a late update that would drop one.
    runPendingEvents();
    EXPECT_EQ(ids(), (QStringList{"Read", "Run"}));
}

TEST_F(GoalProvidersTest, TheGoalsSectionRefreshIsAManualRefresh) {
    seedGoals({goalJson("g1", "Run")});
    signIn(QStringLiteral("u1"));
    const auto controller = container().read(goalControllerProvider);
    // The first load must be finished before the service changes, or the second goal could arrive
    // without the refresh.
    ASSERT_TRUE(spinUntil([&] { return controller->state().goals.size() == 1; }));
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read")});
    const MainSectionRefresh refresh = mainSectionRefresh(container(), MainDestination::goals);
    ASSERT_TRUE(refresh);
    await(refresh(nullptr, container()));
    EXPECT_EQ(controller->state().goals.size(), 2);
    // Two goals alone would also fit a silent reload; the success code shows that the refresh
    // reported its result.
    EXPECT_EQ(controller->state().successMessageCode, QStringLiteral("goals_refresh_success"));
}

}  // namespace
}  // namespace verdane::test
