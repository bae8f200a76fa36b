// The overrides the app gives its container: for a signed-in user the record
// repositories queue what they create, the home page learns which records are
// queued and shows the queue banner; a guest keeps the online repositories.
#include "features/goals/application/goal_providers.h"
#include "features/goals/domain/repositories/goal_repository.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_record_overrides.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/offline_records/infrastructure/offline_record_repositories.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/application/verdane_queued_record_check.h"
#include "features/verdane/domain/repositories/action_repository.h"
#include "features/verdane/domain/repositories/commitment_repository.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"
#include "features/verdane/application/action_edit_offline_port.h"
#include "tests/support/signed_in_service.h"

#include <gtest/gtest.h>

#include <memory>

namespace verdane::test {
namespace {

// The container gets the overrides before anyone signs in, so a test plays the guest by doing
// nothing and the user by calling signIn before its first read.
class OfflineRecordOverridesTest : public SignedInServiceTest {
protected:
    void SetUp() override {
        SignedInServiceTest::SetUp();
        container(offlineRecordOverrides());
    }
    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider) {
        return container().read(provider);
    }
};

TEST_F(OfflineRecordOverridesTest, GuestsKeepTheOnlineRepositories) {
    // The cast gives null for an object of another class, so null here means the guest was not
    // handed the queueing repository.
    EXPECT_EQ(std::dynamic_pointer_cast<OfflineActionRepository>(read(actionRepositoryProvider)), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<OfflineCommitmentRepository>(read(commitmentRepositoryProvider)), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<OfflineGoalRepository>(read(goalRepositoryProvider)), nullptr);
    // The provider holds a pointer to a callable: the star reaches the callable, the call starts
    // the lookup and await takes its answer. For a guest that answer is false.
    EXPECT_FALSE(await((*read(verdaneQueuedRecordCheckProvider))("anything")));
}

TEST_F(OfflineRecordOverridesTest, ASignedInUsersCreatesAreQueuedAndKnownToTheHomePage) {
    signIn("u1");
    // This one is an ASSERT because the create below goes through the same provider and would mean
    // nothing with another repository behind it.
    ASSERT_NE(std::dynamic_pointer_cast<OfflineActionRepository>(read(actionRepositoryProvider)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OfflineCommitmentRepository>(read(commitmentRepositoryProvider)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OfflineGoalRepository>(read(goalRepositoryProvider)), nullptr);

    const Json body{{"title", "Helped a neighbour"}, {"type", "POSITIVE"}, {"seedIds", Json::array({1})}};
    const domain::CreateActionResponse created =
        await(read(actionRepositoryProvider)->createAction(domain::CreateActionRequest::fromJson(body)));
    // Reading the store directly shows that the create was written there. The size is asserted
    // first because the next line indexes the list.
    const std::vector<OfflineOperation> queued = await(read(offlineQueueStoreProvider)->list());
    ASSERT_EQ(queued.size(), 1u);
    // The id handed back to the caller is the id of the queued record, so the queue can be asked
    // about it at once.
    EXPECT_EQ(queued[0].recordId, created.actionId);
    EXPECT_TRUE(service().requests("POST", "/api/actions").isEmpty()) << "the create waits for the next sync";

    // Asking for one queued and one unknown id shows that the check looks the id up and does not
    // answer yes for a signed-in user in general.
    const VerdaneQueuedRecordCheck isQueued = *read(verdaneQueuedRecordCheckProvider);
    EXPECT_TRUE(await(isQueued(created.actionId)));
    EXPECT_FALSE(await(isQueued("a-on-the-service")));

    QWidget parent;
    // The hook returns a bare pointer. Giving the banner a parent on the stack means Qt deletes it
    // with that parent when the test ends.
    QWidget* banner = (*read(verdaneHomeBannerProvider))(container());
    banner->setParent(&parent);
    EXPECT_NE(qobject_cast<OfflineQueueBanner*>(banner), nullptr);
    EXPECT_NE(*read(verdaneOfflineQueuePageProvider), nullptr);
    EXPECT_NE(read(actionEditOfflinePortProvider), nullptr);
}

}  // namespace
}  // namespace verdane::test
