// The goal and custom-seed entries of the container: rebuilt per user,
// renewed by the sign-in clean-ups, wrapped by the offline hook, and the goals
// section's refresh.
#include "core/auth/session_cleanup.h"
#include "core/network/api/api_client_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/main_scaffold/application/main_section_refresh.h"
#include "tests/features/goals/goal_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

const Provider<StateController<QString>> goalProvidersTestUser =
    makeStateProvider<QString>(QStringLiteral("goalProvidersTestUser"), [](Ref&) { return QStringLiteral("guest"); });

class GoalProvidersTest : public GoalServiceTest {
protected:
    std::unique_ptr<ProviderContainer> container(std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides{
            apiClientProvider.overrideWithValue(api_), storageServiceProvider.overrideWithValue(storage_),
            currentUserIdProvider.overrideWith(
                [](Ref& ref) { return std::make_shared<QString>(ref.watch(goalProvidersTestUser)->state()); })};
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }
    static QString cacheKeyOf(ProviderContainer& c) {
        auto* online = dynamic_cast<GoalRepositoryImpl*>(c.read(goalRepositoryProvider).get());
        if (!online) {
            return QStringLiteral("not the online repository");
        }
        return static_cast<GoalLocalDatasourceImpl*>(online->local().get())->goalsKey();
    }
};

TEST_F(GoalProvidersTest, EveryEntryFollowsTheCurrentUser) {
    seedGoals({goalJson("g1", "Run")});
    auto c = container();
    EXPECT_EQ(cacheKeyOf(*c), QStringLiteral("user_guest_goals_cache"));
    const auto guestController = c->read(goalControllerProvider);
    const auto guestSeeds = c->read(customSeedControllerProvider);
    EXPECT_TRUE(guestController->state().isLoading);

    c->read(goalProvidersTestUser)->setState(QStringLiteral("u1"));
    EXPECT_EQ(cacheKeyOf(*c), QStringLiteral("user_u1_goals_cache"));
    const auto controller = c->read(goalControllerProvider);
    EXPECT_NE(controller, guestController);
    EXPECT_NE(c->read(customSeedControllerProvider), guestSeeds);
    EXPECT_FALSE(guestController->mounted());
    ASSERT_TRUE(spinUntil([&] { return controller->state().goals.size() == 1; }));
    EXPECT_EQ(c->read(goalApiServiceProvider)->userId(), QStringLiteral("u1"));
    EXPECT_EQ(c->read(customSeedApiServiceProvider)->userId(), QStringLiteral("u1"));
}

TEST_F(GoalProvidersTest, TheSignInCleanUpsRenewBothControllers) {
    auto c = container();
    c->read(goalProvidersTestUser)->setState(QStringLiteral("u1"));
    const auto goals = c->read(goalControllerProvider);
    const auto seeds = c->read(customSeedControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return !service().requests("GET", "/api/goals/all").isEmpty(); }));
    for (const bool signIn : {true, false}) {
        for (const SessionCleanupEntry& entry : sessionCleanupEntries(signIn)) {
            entry.invalidate(*c);
        }
    }
    const auto fresh = c->read(goalControllerProvider);
    EXPECT_NE(fresh, goals);
    EXPECT_TRUE(fresh->state().isLoading);
    EXPECT_NE(c->read(customSeedControllerProvider), seeds);
}

TEST_F(GoalProvidersTest, TheOfflineHookDecidesWhichRepositoryIsHandedOut) {
    auto handedOut = std::make_shared<std::shared_ptr<GoalRepository>>();
    auto c = container({goalRepositoryWrapperProvider.overrideWithValue(std::make_shared<GoalRepositoryWrapper>(
        [handedOut](Ref& ref, std::shared_ptr<GoalRepository> online) -> std::shared_ptr<GoalRepository> {
            // A guest keeps the online repository; a signed-in user gets another one around it.
            if (*ref.watch(currentUserIdProvider) != QStringLiteral("guest")) {
                auto* impl = static_cast<GoalRepositoryImpl*>(online.get());
                *handedOut = std::make_shared<GoalRepositoryImpl>(
                    std::make_shared<GoalRemoteDatasourceImpl>(std::make_shared<GoalApiService>(nullptr, QString())),
                    impl->local());
                return *handedOut;
            }
            return online;
        }))});
    EXPECT_EQ(cacheKeyOf(*c), QStringLiteral("user_guest_goals_cache"));
    EXPECT_FALSE(*handedOut);
    c->read(goalProvidersTestUser)->setState(QStringLiteral("u1"));
    const auto signedIn = c->read(goalRepositoryProvider);
    ASSERT_TRUE(*handedOut);
    EXPECT_EQ(signedIn, *handedOut);
}

TEST_F(GoalProvidersTest, TheGoalsSectionRefreshIsAManualRefresh) {
    seedGoals({goalJson("g1", "Run")});
    auto c = container();
    c->read(goalProvidersTestUser)->setState(QStringLiteral("u1"));
    const auto controller = c->read(goalControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return controller->state().goals.size() == 1; }));
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read")});
    const MainSectionRefresh refresh = mainSectionRefresh(MainDestination::goals);
    ASSERT_TRUE(refresh);
    await(refresh(nullptr, *c));
    EXPECT_EQ(controller->state().goals.size(), 2);
    EXPECT_EQ(controller->state().successMessageCode, QStringLiteral("goals_refresh_success"));
}

}  // namespace
}  // namespace verdane::test
