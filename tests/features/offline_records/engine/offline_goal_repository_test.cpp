// A user working offline: goals created through the offline repository are
// shown at once, refused for completion until synchronised, and after the sync
// the online repository downloads them from the service.
#include "features/goals/infrastructure/goal_api_service.h"
#include "features/goals/infrastructure/goal_repository_impl.h"
#include "features/offline_records/domain/offline_operation_conflict.h"
#include "features/offline_records/infrastructure/offline_record_repositories.h"
#include "tests/features/offline_records/offline_sync_fixture.h"

namespace verdane {
namespace {

using test::await;

// The offline repository wraps the very online object the fixture keeps, so a test can refresh
// through one and read the result through the other.
class OfflineGoalRepositoryTest : public test::OfflineSyncFixture {
protected:
    void SetUp() override {
        OfflineSyncFixture::SetUp();
        online = std::make_shared<GoalRepositoryImpl>(
            std::make_shared<GoalRemoteDatasourceImpl>(std::make_shared<GoalApiService>(chain.client, "u1")),
            goalCache);
        repository = std::make_shared<OfflineGoalRepository>(online, std::make_shared<OfflineRecordDrafts>(queue));
    }
    // Returns the names in the order of the list, so that one comparison checks the order and the
    // number of goals as well as their names.
    static QStringList names(const QList<Goal>& goals) {
        QStringList shown;
        for (const Goal& goal : goals) {
            shown.push_back(goal.name);
        }
        return shown;
    }

    std::shared_ptr<GoalRepositoryImpl> online;
    std::shared_ptr<OfflineGoalRepository> repository;
};

TEST_F(OfflineGoalRepositoryTest, AGoalMadeOfflineIsShownAtOnceAndReachesTheServiceWithTheNextSync) {
    CreateGoalRequest request;
    request.name = "Read daily";
    // The goal comes back complete with an id and a creation time set on the device; both are
    // compared with the service's copy after the sync.
    const Goal made = await(repository->createGoal(request));
    EXPECT_TRUE(service().requests("POST", "/api/goals").isEmpty()) << "a create never calls the service";
    EXPECT_EQ(names(await(repository->getAllGoals())), QStringList{"Read daily"});
    EXPECT_TRUE(service().requests("GET", "/api/goals/all").isEmpty()) << "queued goals are read locally";

    // The code and the text shown to the user are both checked, which EXPECT_THROW alone could not
    // do. A completion that went through would reach the failure line.
    try {
        await(repository->completeGoal(made.id));
        ADD_FAILURE() << "completed a queued goal";
    } catch (const OfflineOperationConflict& conflict) {
        EXPECT_EQ(conflict.code(), "OFFLINE_SYNC_REQUIRED");
        EXPECT_EQ(conflict.message(), QStringLiteral("请先同步目标，再标记完成"));
    }

    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty());
    // Asking the online repository goes past the queue, so this list is what the service returned.
    // It must carry the id and creation time given on the device, or the app would take it for a
    // different goal.
    const QList<Goal> downloaded = await(online->refreshGoals());
    ASSERT_EQ(downloaded.size(), 1);
    EXPECT_EQ(downloaded[0].id, made.id);
    EXPECT_EQ(downloaded[0].createdAt, made.createdAt);
    // Read through the offline repository again: the goal that was a draft and is now downloaded
    // must be listed once.
    EXPECT_EQ(names(await(repository->getAllGoals())), QStringList{"Read daily"}) << "never twice";
}

TEST_F(OfflineGoalRepositoryTest, DeletingAQueuedGoalStaysOnThisDevice) {
    CreateGoalRequest request;
    request.name = "Run";
    const Goal made = await(repository->createGoal(request));
    // The goal exists just as a draft, so deleting it empties the queue. The service never heard
    // of it, and a DELETE request for this id would have nothing to remove.
    await(repository->deleteGoal(made.id));
    EXPECT_TRUE(queuedIds().isEmpty());
    EXPECT_TRUE(service().requests("DELETE", "/api/goals/" + made.id).isEmpty());
}

}  // namespace
}  // namespace verdane
