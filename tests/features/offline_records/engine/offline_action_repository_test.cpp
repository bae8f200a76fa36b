// A user working offline: actions and commitments created through the offline
// repositories are shown at once with their commitments, edited as drafts
// without calling the service, and after the sync the service and the online
// repositories hold them once.
#include "features/offline_records/domain/offline_operation_conflict.h"
#include "features/offline_records/infrastructure/offline_record_repositories.h"
#include "features/verdane/infrastructure/action_repository_impl.h"
#include "features/verdane/infrastructure/commitment_repository_impl.h"
#include "features/verdane/infrastructure/verdane_api_service.h"
#include "features/verdane/infrastructure/verdane_remote_datasource_impl.h"
#include "tests/features/offline_records/offline_sync_fixture.h"

namespace verdane {
namespace {

using test::await;

// Keeps the online repositories next to the offline ones that wrap them, so a test can follow a
// record from the queue to the service through one interface.
class OfflineActionRepositoryTest : public test::OfflineSyncFixture {
protected:
    void SetUp() override {
        OfflineSyncFixture::SetUp();
        auto api = std::make_shared<const domain::VerdaneApiService>(chain.client, QStringLiteral("u1"));
        onlineActions = std::make_shared<domain::ActionRepositoryImpl>(
            actionCache, std::make_shared<domain::ActionRemoteDatasourceImpl>(api));
        onlineCommitments = std::make_shared<domain::CommitmentRepositoryImpl>(
            commitmentCache, std::make_shared<domain::CommitmentRemoteDatasourceImpl>(api));
        // Both offline repositories work on the same drafts and so on the same queue, which lets a
        // queued commitment appear under its queued action.
        auto drafts = std::make_shared<OfflineRecordDrafts>(queue);
        // The callback counts signalled changes. It captures the fixture, which owns the
        // repositories, so they must not be kept beyond it.
        actions = std::make_shared<OfflineActionRepository>(onlineActions, drafts, [this] { ++changes; });
        commitments = std::make_shared<OfflineCommitmentRepository>(onlineCommitments, drafts, [this] { ++changes; });
    }
    // Counts requests of any method to a path below one of the two collections, such as an edit of
    // a single record. A create posted to /api/actions has no trailing slash and is not counted.
    int writesToTheService() const {
        int writes = 0;
        for (const test::RecordedRequest& request : service().requests()) {
            writes += request.path.startsWith("/api/actions/") || request.path.startsWith("/api/commitments/") ? 1 : 0;
        }
        return writes;
    }

    std::shared_ptr<domain::ActionRepositoryImpl> onlineActions;
    std::shared_ptr<domain::CommitmentRepositoryImpl> onlineCommitments;
    std::shared_ptr<OfflineActionRepository> actions;
    std::shared_ptr<OfflineCommitmentRepository> commitments;
    int changes = 0;
};

TEST_F(OfflineActionRepositoryTest, RecordsMadeOfflineAreShownAtOnceAndDeliveredOnce) {
    domain::CreateActionRequest helped;
    helped.title = "Helped a neighbour";
    helped.seedIds = {3};
    const domain::CreateActionResponse created = await(actions->createAction(helped));
    domain::CreateCommitmentRequest promise;
    promise.content = "Ask again tomorrow";
    // The link uses the id the queued create returned, so a commitment can refer to an action the
    // service has never seen.
    promise.actionId = created.actionId;
    const domain::CreateCommitmentResponse promised = await(commitments->createCommitment(promise));
    // The request names no time frame, so 1440 is filled in on the device.
    EXPECT_EQ(promised.timeFrame, 1440);

    // The action comes back joined with its queued commitment: the list and the count must agree
    // on one.
    const QList<domain::ActionEntity> shown = await(actions->getCachedActions());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].id, created.actionId);
    ASSERT_EQ(shown[0].commitments.size(), 1);
    EXPECT_EQ(shown[0].commitmentCount, 1);
    EXPECT_EQ(await(actions->getActions(true)).actions.size(), 1) << "a queued action is read locally";

    domain::UpdateActionRequest edit;
    edit.actionId = created.actionId;
    edit.title = "Helped an old neighbour";
    edit.seedIds = {3};
    await(actions->updateAction(edit));
    // A try block instead of EXPECT_THROW because the message is checked too. Without the failure
    // line, a call that did not throw would pass unnoticed.
    try {
        await(commitments->completeCommitment(promised.commitmentId));
        ADD_FAILURE() << "completed a queued commitment";
    } catch (const OfflineOperationConflict& conflict) {
        EXPECT_EQ(conflict.message(), QStringLiteral("请先同步承诺，再标记完成"));
    }
    EXPECT_EQ(writesToTheService(), 0);
    EXPECT_EQ(changes, 0) << "drafts never signal an online change";

    synchronize();
    // An empty queue means the sync got both records acknowledged, which the steps below rely on:
    // from here on the same id belongs to an online record.
    EXPECT_TRUE(queuedIds().isEmpty());
    // The service holds the edited title, so the edit made while queued went out as part of the
    // record.
    EXPECT_EQ(served("actions")[created.actionId.toStdString()]["title"], "Helped an old neighbour");
    // The action was made here and is now downloaded as well. Both copies carry the same id and
    // must come out as one entry.
    const QList<domain::ActionEntity> downloaded = await(actions->synchronizeActions());
    ASSERT_EQ(downloaded.size(), 1) << "never twice";
    EXPECT_EQ(await(commitments->getCommitments()).size(), 1);

    // The same request object as before, but its id is no longer queued. The edit now goes to the
    // service, and the change count goes from 0 to 1.
    edit.title = "Helped the neighbours";
    await(actions->updateAction(edit));
    EXPECT_EQ(changes, 1) << "an online edit signals the change";
    EXPECT_EQ(served("actions")[created.actionId.toStdString()]["title"], "Helped the neighbours");
}

}  // namespace
}  // namespace verdane
