// The custom-seed controller over the real repository and the test service.
#include "features/goals/application/custom_seed_controller.h"
#include "tests/features/goals/goal_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Each test takes a controller whose first load is over, runs one or more operations on it and
// reads the seeds, success message and failure from its state. Both the service's seeds and the
// local cache lie behind the controller, so a test prepares or breaks those before the call it is
// about. Success messages stay in the state until cleared, which some tests do between two
// operations.
class CustomSeedControllerTest : public GoalServiceTest {
protected:
    // A controller whose first load has published its start and its result.
    std::shared_ptr<CustomSeedController> loadedController() {
        auto controller = std::make_shared<CustomSeedController>(seedRepository());
        // Shared because the listener stays registered after this function has returned.
        auto published = std::make_shared<int>(0);
        controller->listen(controller.get(), [published](const CustomSeedState&) { ++*published; });
        // EXPECT, since ASSERT cannot be used in a function that returns a value. The count is
        // needed beside isLoading, so that a state from before the load is not taken for its
        // result.
        EXPECT_TRUE(spinUntil([&] { return *published >= 2 && !controller->state().isLoading; }));
        return controller;
    }
    // Takes an object keyed by seed id and files it under u1; it must be called before the
    // controller is created, as that starts the first load.
    void seedSeeds(const Json& seeds) { service().setState(QStringLiteral("custom_seeds"), Json{{"u1", seeds}}); }
};

TEST_F(CustomSeedControllerTest, CreatingAppendsTheSeedAndDeletingRemovesIt) {
    auto controller = loadedController();
    EXPECT_TRUE(controller->state().seeds.isEmpty());
    EXPECT_TRUE(await(controller->createSeed(QStringLiteral("Calm"), QStringLiteral("Restless"))));
    ASSERT_EQ(controller->state().seeds.size(), 1);
    EXPECT_EQ(controller->state().seeds.first().negativeName, QStringLiteral("Restless"));
    EXPECT_EQ(controller->state().successMessage, QStringLiteral("自定义种子创建成功"));
    EXPECT_FALSE(controller->state().isLoading);

    // Cleared so that the message checked below can come from the deletion alone.
    controller->clearSuccessMessage();
    await(controller->deleteSeed(controller->state().seeds.first().id));
    EXPECT_TRUE(controller->state().seeds.isEmpty());
    EXPECT_EQ(controller->state().successMessage, QStringLiteral("自定义种子删除成功"));
}

TEST_F(CustomSeedControllerTest, ARefusedCreationIsNoSeedAndShowsTheServiceMessage) {
    auto controller = loadedController();
    EXPECT_TRUE(await(controller->createSeed(QStringLiteral("Calm"))));
    // Without this the message of the first creation would still be there, and the empty message
    // below would prove nothing.
    controller->clearSuccessMessage();
    // The service refuses a second "Calm" inside a plain HTTP 200 answer.
    EXPECT_FALSE(await(controller->createSeed(QStringLiteral("Calm"))));
    EXPECT_EQ(controller->state().seeds.size(), 1);
    EXPECT_EQ(controller->state().successMessage, QString());
    ASSERT_TRUE(controller->state().failure);
    // Compares the whole failure: its kind, the service's own text and the empty second value.
    EXPECT_EQ(*controller->state().failure, Failure(ServerFailure{QStringLiteral("自定义种子已存在"), std::nullopt}));
}

TEST_F(CustomSeedControllerTest, AFailedLoadKeepsTheSeedsAndTheNextOperationClearsTheFailure) {
    seedSeeds(
        Json{{"s1", {{"seedId", "s1"}, {"positiveName", "Calm"}, {"negativeName", nullptr}, {"createdAt", nullptr}}}});
    auto controller = loadedController();
    ASSERT_EQ(controller->state().seeds.size(), 1);
    // The first load left a cached copy; it is removed so that the reload depends on the download.
    await(storage_->remove(QStringLiteral("user_u1_custom_seeds_cache")));
    // The connection drops after 5 of the 100 body bytes, which the controller reports as a
    // network failure.
    service().script(
        {.method = "GET", .path = "/api/custom-seeds/list", .body = QByteArray(100, 'x'), .dropAfterBytes = 5});
    await(controller->loadSeeds());
    EXPECT_EQ(controller->state().seeds.size(), 1);
    ASSERT_TRUE(controller->state().failure);
    EXPECT_EQ(controller->state().failure->message(), QStringLiteral("网络连接失败"));

    // The deletion fails as well, but with its own text, so the load's failure has been replaced
    // and not kept.
    await(controller->deleteSeed(QStringLiteral("unknown")));
    EXPECT_EQ(controller->state().failure->message(), QStringLiteral("删除失败，可能该种子正被目标关联"));
}

TEST_F(CustomSeedControllerTest, DeletingAnUnlistedSeedTheServiceAcceptsKeepsTheList) {
    seedSeeds(
        Json{{"s1", {{"seedId", "s1"}, {"positiveName", "Calm"}, {"negativeName", nullptr}, {"createdAt", nullptr}}},
             {"s2", {{"seedId", "s2"}, {"positiveName", "Brave"}, {"negativeName", nullptr}, {"createdAt", nullptr}}}});
    auto controller = loadedController();
    // Drops s2 from the controller's list while the service still has it. The deletion is then
    // accepted without a local entry to remove, and s1 must stay.
    controller->update([](CustomSeedState& s) { s.seeds.removeLast(); });
    await(controller->deleteSeed(QStringLiteral("s2")));
    EXPECT_EQ(controller->state().seeds.size(), 1);
    EXPECT_EQ(controller->state().successMessage, QStringLiteral("自定义种子删除成功"));
    EXPECT_FALSE(controller->state().failure);
}

}  // namespace
}  // namespace verdane::test
