/*
 * Checks which queued records the engine would put into its next batch and in what order, without
 * sending anything. The tests fill the queue, let selectBatch choose from its list at the
 * fixture's time, then change the queue as an answered or failed send would and choose again. The
 * choice depends on the limit per type, on the records a record refers to and on the clock.
 */
#include "features/offline_records/application/offline_sync_engine.h"
#include "tests/features/offline_records/offline_queue_fixture.h"

namespace verdane {
namespace {

using test::await;

class OfflineSyncBatchTest : public test::OfflineQueueFixture {
protected:
    QStringList batchIds() {
        QStringList ids;
        for (const OfflineOperation& op : OfflineSyncEngine::selectBatch(await(queue->list()), now)) {
            ids.push_back(op.operationId);
        }
        return ids;
    }
};

TEST_F(OfflineSyncBatchTest, TakesAtMostFiveHundredOfATypeAndTheRecordsThatAreReady) {
    for (int i = 0; i < 501; ++i) {
        // Padding to three digits gives g000 to g500.
        queueGoal(QStringLiteral("g%1").arg(i, 3, 10, QLatin1Char('0')), kStart + i);
    }
    queueAction("a-first", {"g000"}, {}, kStart + 1000);
    queueAction("a-last", {"g500"}, {}, kStart + 1000);
    queueCommitment("c1", "a-first", kStart + 1001);
    const QStringList first = batchIds();
    // 500 goals, a-first and c1 make 502. The slice from 498 spans the change from goals to
    // actions to commitments, so a record follows what it refers to.
    EXPECT_EQ(first.size(), 502);
    EXPECT_EQ(first.mid(498, 4), (QStringList{"g498", "g499", "a-first", "c1"}));
    EXPECT_FALSE(first.contains("g500"));
    EXPECT_FALSE(first.contains("a-last")) << "its goal waits for the next batch";

    await(queue->acknowledge(first, {}));
    EXPECT_EQ(batchIds(), (QStringList{"g500", "a-last"}));
}

TEST_F(OfflineSyncBatchTest, HoldsBackRecordsWhoseDependenciesCannotTravelWithThem) {
    queueGoal("g-blocked");
    queueGoal("g-waiting");
    queueGoal("g-images");
    queueAction("a-on-blocked", {"g-blocked"});
    queueAction("a-on-waiting", {"g-waiting"});
    queueAction("a-on-server", {"g-not-queued"});
    await(queue->fail({"g-blocked"}, "X", std::nullopt, "refused",
                      OfflineFailOptions{.blocked = true, .confirmedNeverCreated = {"g-blocked"}}));
    // Frozen and then failed without a confirmed answer, g-waiting is held back until the clock
    // has moved on.
    await(queue->freeze({"g-waiting"}));
    await(queue->fail({"g-waiting"}, "SYNC_UNCONFIRMED", std::nullopt, "lost"));
    await(queue->saveDraft(goalPayload("g-images", kStart), goalPayload("g-images", kStart), "g-images",
                           OfflineEntityType::goal, OfflineDraftOptions{.attachments = {"/img/1.png"}}));
    queueAction("a-on-images", {"g-images"});

    // A goal that is not in the queue does not hold its action back, so a-on-server can go.
    EXPECT_EQ(batchIds(), QStringList{"a-on-server"});
    now += 30000;
    EXPECT_EQ(batchIds(), (QStringList{"g-waiting", "a-on-server", "a-on-waiting"})) << "a frozen record is resent";
}

TEST_F(OfflineSyncBatchTest, APracticeEntryTravelsAloneAfterTheRecordsBeforeIt) {
    // The entry is older than g1 yet goes after it. The commitment inside it ties a-on-entry to
    // e1.
    const Json entry{
        {"entryId", "e1"}, {"createdAt", kStart}, {"commitments", Json::array({Json{{"commitmentId", "c-in-entry"}}})}};
    await(queue->saveDraft(entry, entry, "e1", OfflineEntityType::practiceEntry));
    queueGoal("g1", kStart + 1);
    queueAction("a-on-entry", {"c-in-entry"}, {}, kStart + 2);

    EXPECT_EQ(batchIds(), QStringList{"g1"});
    await(queue->acknowledge({"g1"}, {}));
    EXPECT_EQ(batchIds(), QStringList{"e1"});
    await(queue->acknowledge({"e1"}, {}));
    EXPECT_EQ(batchIds(), QStringList{"a-on-entry"}) << "held back until the entry was sent";
}

}  // namespace
}  // namespace verdane
