// The queue controller in the real container: it follows the signed-in
// account's queue, acts on that account's records only, does nothing for a
// guest, and reports a failed write without starting a sync.
#include "core/database/database_provider.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_queue_controller.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "tests/support/offline_queue_records.h"
#include "tests/support/signed_in_service.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class OfflineQueueControllerTest : public SignedInServiceTest {
protected:
    // Read from the container on each call, so after a switch of accounts the helpers work on the
    // new account's controller and queue.
    std::shared_ptr<OfflineQueueController> controller() { return container().read(offlineQueueControllerProvider); }
    // Needs a signed-in account, because a guest has no queue store to dereference.
    OfflineQueueStore& queue() { return *container().read(offlineQueueStoreProvider); }
    // The ids the controller shows; "(reading)" until it has read the queue.
    QStringList shownIds() {
        // The placeholder keeps "not read yet" apart from "empty". Without it, the tests that wait
        // for an empty list could pass before the queue was read.
        if (!controller()->state().hasValue()) {
            return {QStringLiteral("(reading)")};
        }
        QStringList ids;
        for (const OfflineOperation& operation : controller()->state().value()) {
            ids.push_back(operation.operationId);
        }
        return ids;
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
};

TEST_F(OfflineQueueControllerTest, AGuestSeesAnEmptyQueueAndItsActionsDoNothing) {
    const std::shared_ptr<OfflineQueueController> guest = controller();
    ASSERT_TRUE(guest->state().hasValue());
    EXPECT_TRUE(guest->state().value().empty());
    // There is neither a store nor a record g-1 here, and each action must still complete instead
    // of throwing.
    EXPECT_NO_THROW(await(guest->retry("g-1")));
    EXPECT_NO_THROW(await(guest->deleteDraft("g-1")));
    EXPECT_NO_THROW(await(guest->discardRefused("g-1")));
    EXPECT_NO_THROW(await(guest->synchronize()));
}

TEST_F(OfflineQueueControllerTest, ItFollowsTheSignedInAccountAndActsOnItsRecordsOnly) {
    signIn("u1");
    queueOfflineGoal(queue(), "g-u1", now);
    ASSERT_TRUE(spinUntil([&] { return shownIds() == QStringList{"g-u1"}; }));
    signIn("u2");
    queueOfflineGoal(queue(), "g-u2", now);
    ASSERT_TRUE(spinUntil([&] { return shownIds() == QStringList{"g-u2"}; })) << shownIds().join(",").toStdString();
    // The record belongs to u1 while u2 is signed in, so this must leave it alone and still finish
    // without an error.
    await(controller()->deleteDraft("g-u1"));
    // Emptying u2's own list shows that deleting does work for the account signed in.
    await(controller()->deleteDraft("g-u2"));
    ASSERT_TRUE(spinUntil([&] { return shownIds().isEmpty(); }));
    // Only u1's own list can show whether g-u1 survived, so the test signs back in to look.
    signIn("u1");
    EXPECT_TRUE(spinUntil([&] { return shownIds() == QStringList{"g-u1"}; }))
        << "another account's delete leaves the record queued";
}

TEST_F(OfflineQueueControllerTest, AFailedRetryIsReportedAndStartsNoSync) {
    signIn("u1");
    queueOfflineGoal(queue(), "g-1", now);
    int runs = 0;
    QObject::connect(container().read(offlineSyncEngineProvider).get(), &OfflineSyncEngine::runFinished,
                     [&runs] { ++runs; });
    // Fetched before the database is closed, so that the failure comes from the actions and not
    // from building the controller.
    const std::shared_ptr<OfflineQueueController> queued = controller();
    // Makes the writes below fail while the account stays signed in.
    container().read(databaseProvider)->close();
    EXPECT_ANY_THROW(await(queued->retry("g-1")));
    EXPECT_ANY_THROW(await(queued->deleteDraft("g-1")));
    EXPECT_EQ(runs, 0);
}

TEST_F(OfflineQueueControllerTest, RetryDeliversTheWholeQueue) {
    signIn("u1");
    queueOfflineGoal(queue(), "g-1", now);
    queueOfflineCommitment(queue(), "c-1", now, "Call mum");
    // Names only c-1, yet g-1 must be delivered as well: a retry starts a sync of the whole queue.
    await(controller()->retry("c-1"));
    EXPECT_TRUE(spinUntil([&] { return shownIds().isEmpty(); })) << shownIds().join(",").toStdString();
    // An empty queue alone could also mean that records were dropped, so the service is checked
    // for both.
    EXPECT_TRUE(service().state("goals")["u1"].contains("g-1"));
    EXPECT_TRUE(service().state("commitments")["u1"].contains("c-1"));
}

}  // namespace
}  // namespace verdane::test
