/*
 * Checks the rules of the offline queue's store on its database, one call at a time and without
 * the sync engine. A draft is saved as queued; freeze stamps its first send time and closes it to
 * edits; a failure leaves it frozen with a retry time or makes it blocked; acknowledge removes it
 * together with the cache write. Tests move the fixture's `now` to tell a new stamp from an old
 * one, and read rows back through operation() and document(). A last group checks which record ids
 * a practice entry carries inside it.
 */
#include "core/error/platform_errors.h"
#include "features/offline_records/domain/offline_operation_conflict.h"
#include "tests/core/database/raw_file.h"
#include "tests/features/offline_records/offline_queue_fixture.h"

#include <QUuid>

namespace verdane {
namespace {

using test::await;

class OfflineQueueStoreTest : public test::OfflineQueueFixture {
protected:
    // Runs the task and turns the expected conflict into its code, with "none" for a task that
    // succeeds. An exception of another type passes through and fails the test.
    template <typename T>
    QString conflictCode(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (const OfflineOperationConflict& conflict) {
            return conflict.code();
        }
        return QStringLiteral("none");
    }
    static NetworkDiagnostic diagnostic() {
        return NetworkDiagnostic{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 .at = QDateTime::currentDateTimeUtc(),
                                 .code = QStringLiteral("NETWORK_UNAVAILABLE")};
    }
};

TEST_F(OfflineQueueStoreTest, RefusesDraftsWithoutTheirStableIdOrMillisecondCreationTime) {
    struct Case {
        const char* name;
        Json payload;
    };
    // Each payload breaks the rule in one way. The last holds the right number but as a real, and
    // is refused all the same: createdAt has to be an integer in the JSON.
    const std::vector<Case> cases{
        {"no goalId", Json{{"createdAt", kStart}, {"title", "Read"}}},
        {"another id", goalPayload("g2", kStart)},
        {"createdAt as text", Json{{"goalId", "g1"}, {"createdAt", "1767225600000"}, {"title", "Read"}}},
        {"createdAt as real", Json{{"goalId", "g1"}, {"createdAt", 1767225600000.0}, {"title", "Read"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(queue->saveDraft(c.payload, c.payload, "g1", OfflineEntityType::goal));
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("新建记录必须包含稳定 ID 和毫秒 createdAt"));
        }
    }
    EXPECT_TRUE(queuedIds().isEmpty());
}

TEST_F(OfflineQueueStoreTest, EditsKeepTheRulesThatMakeAReplaySafe) {
    queueGoal("g1");
    const QString stored = operation("g1").payloadJson;

    EXPECT_EQ(conflictCode(queue->saveDraft(goalPayload("g1", kStart + 1), goalPayload("g1", kStart + 1), "g1",
                                            OfflineEntityType::goal)),
              "OFFLINE_CREATED_AT_IMMUTABLE");
    OfflineDraftOptions expecting;
    // The caller names the payload it believes is stored. "{}" is not what g1 holds, so the edit
    // counts as based on an old reading.
    expecting.expectedPayloadJson = QStringLiteral("{}");
    EXPECT_EQ(conflictCode(queue->saveDraft(goalPayload("g1", kStart, "Run"), goalPayload("g1", kStart), "g1",
                                            OfflineEntityType::goal, expecting)),
              "OFFLINE_DRAFT_CHANGED");
    OfflineDraftOptions existing;
    // g9 was not queued, and with this option the save must not create it. A draft that is gone is
    // reported with the same code as one that changed.
    existing.requireExisting = true;
    EXPECT_EQ(conflictCode(queue->saveDraft(goalPayload("g9", kStart), goalPayload("g9", kStart), "g9",
                                            OfflineEntityType::goal, existing)),
              "OFFLINE_DRAFT_CHANGED");
    // An id keeps its type: g1 is still queued, yet saving it as an action gives the code for
    // frozen requests.
    EXPECT_EQ(conflictCode(queue->saveDraft(actionPayload("g1", kStart), actionPayload("g1", kStart), "g1",
                                            OfflineEntityType::action)),
              "OFFLINE_REQUEST_FROZEN");
    EXPECT_EQ(operation("g1").payloadJson, stored);

    await(queue->freeze({"g1"}));
    EXPECT_EQ(conflictCode(queue->saveDraft(goalPayload("g1", kStart, "Run"), goalPayload("g1", kStart), "g1",
                                            OfflineEntityType::goal)),
              "OFFLINE_REQUEST_FROZEN");
    EXPECT_EQ(conflictCode(queue->deleteDraft("g1")), "OFFLINE_REQUEST_FROZEN");
    EXPECT_EQ(operation("g1").payloadJson, stored);
}

TEST_F(OfflineQueueStoreTest, ListsByCreationTimeThenIdAndKeepsUsersApart) {
    // b and a share a time and fall back to their ids; "0" would be first by id but is created 5
    // ms later. z is the oldest of all and would lead the list if users were mixed.
    queueGoal("b", kStart);
    queueGoal("a", kStart);
    queueGoal("0", kStart + 5);
    await(storeFor("u2")->saveDraft(goalPayload("z", kStart - 1), goalPayload("z", kStart - 1), "z",
                                    OfflineEntityType::goal));
    EXPECT_EQ(queuedIds(), (QStringList{"a", "b", "0"}));
}

TEST_F(OfflineQueueStoreTest, FreezeIsAllOrNothingAndKeepsTheFirstSendTime) {
    queueGoal("g1");
    queueGoal("g2");
    queueGoal("g3");
    await(queue->fail({"g2"}, "X", std::nullopt, "refused", OfflineFailOptions{.blocked = true}));
    // g2 is blocked and stands in the middle, so g1 would be frozen already if the ids were taken
    // one by one without a rollback.
    EXPECT_EQ(conflictCode(queue->freeze({"g1", "g2", "g3"})), "OFFLINE_QUEUE_CHANGED");
    EXPECT_EQ(operation("g1").state, OfflineOperationState::queued);
    EXPECT_FALSE(operation("g1").attemptedAtMs);

    const std::vector<OfflineOperation> frozen = await(queue->freeze({"g3", "g1"}));
    ASSERT_EQ(frozen.size(), 2u);
    // The answer follows the order of the ids asked for, not the creation order.
    EXPECT_EQ(frozen[0].operationId, "g3");
    EXPECT_EQ(frozen[1].attemptedAtMs, kStart);
    // A second freeze a minute later keeps the first time, which decides whether the service may
    // know the record.
    now += 60000;
    await(queue->freeze({"g1"}));
    EXPECT_EQ(operation("g1").attemptedAtMs, kStart);
    EXPECT_EQ(operation("g1").state, OfflineOperationState::frozen);
}

TEST_F(OfflineQueueStoreTest, TheNextBatchIsChosenFromTheRowsAsTheyStandAndFrozenInTheSameStep) {
    // After the setup g1 and g3 are queued, g2 is frozen with a failure behind it and g4 is
    // blocked. The clock then moves by 1000, so a send time of kStart can be told from a new one.
    queueGoal("g1", kStart);
    queueGoal("g2", kStart + 1);
    queueGoal("g3", kStart + 2);
    queueGoal("g4", kStart + 3);
    await(queue->freeze({"g2"}));
    await(queue->fail({"g2"}, "SYNC_UNCONFIRMED", diagnostic(), "lost"));
    await(queue->fail({"g4"}, "X", std::nullopt, "refused", OfflineFailOptions{.blocked = true}));
    now += 1000;
    const std::vector<OfflineOperation> before = await(queue->list());

    // Records the clock passed to the choice; that it ends with one entry also shows that the
    // choice was made once.
    std::vector<qint64> asked;
    const auto pickSecondAndThird = [&asked](const std::vector<OfflineOperation>& listed, qint64 nowMs) {
        asked.push_back(nowMs);
        return std::vector<OfflineOperation>{listed.at(1), listed.at(2)};
    };
    const OfflineBatchFreeze batch = await(queue->freezeNextBatch(pickSecondAndThird));
    EXPECT_EQ(asked, std::vector<qint64>{now});
    ASSERT_EQ(batch.listed.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(std::tie(batch.listed[i].operationId, batch.listed[i].state, batch.listed[i].attemptedAtMs),
                  std::tie(before[i].operationId, before[i].state, before[i].attemptedAtMs));
    }
    // `selected` holds the rows as they were when chosen, `frozen` the same rows after the write:
    // g3 has no send time in the first and `now` in the second.
    ASSERT_EQ(batch.selected.size(), 2u);
    EXPECT_EQ(batch.selected[0].state, OfflineOperationState::frozen) << "chosen as it stood";
    EXPECT_EQ(batch.selected[1].attemptedAtMs, std::nullopt) << "chosen as it stood";
    ASSERT_EQ(batch.frozen.size(), 2u);
    for (const OfflineOperation& answered : batch.frozen) {
        // The answer must match what a fresh read gives, so that a caller need not read the queue
        // again after freezing.
        const OfflineOperation stored = operation(answered.operationId);
        EXPECT_EQ(std::tie(answered.state, answered.updatedAtMs, answered.attemptedAtMs, answered.errorMessage,
                           answered.payloadJson, answered.retryAtMs),
                  std::tie(stored.state, stored.updatedAtMs, stored.attemptedAtMs, stored.errorMessage,
                           stored.payloadJson, stored.retryAtMs))
            << "answered as stored: " << answered.operationId.toStdString();
        EXPECT_EQ(answered.diagnostic.has_value(), answered.operationId == "g2");
    }
    EXPECT_EQ(batch.frozen[0].operationId, "g2");
    EXPECT_EQ(batch.frozen[0].attemptedAtMs, kStart) << "the first send time stays";
    EXPECT_EQ(batch.frozen[1].operationId, "g3");
    EXPECT_EQ(batch.frozen[1].attemptedAtMs, now);
    EXPECT_EQ(batch.frozen[1].state, OfflineOperationState::frozen);
    // Positions 0 and 3 are g1 and g4, which were listed but not chosen; their update times show
    // that the freeze did not touch them.
    for (const std::size_t untouched : {std::size_t(0), std::size_t(3)}) {
        EXPECT_EQ(operation(before[untouched].operationId).updatedAtMs, before[untouched].updatedAtMs)
            << before[untouched].operationId.toStdString();
    }
    EXPECT_EQ(operation("g4").state, OfflineOperationState::blocked);

    now += 1000;
    const OfflineBatchFreeze none = await(queue->freezeNextBatch(
        [](const std::vector<OfflineOperation>&, qint64) { return std::vector<OfflineOperation>{}; }));
    EXPECT_EQ(none.listed.size(), 4u);
    EXPECT_TRUE(none.frozen.empty());
    // A batch the service holds, its acknowledgement still to be written, is listed as if it were gone.
    const OfflineBatchFreeze rest = await(queue->freezeNextBatch(
        [](const std::vector<OfflineOperation>&, qint64) { return std::vector<OfflineOperation>{}; }, {"g2", "g3"}));
    ASSERT_EQ(rest.listed.size(), 2u);
    EXPECT_EQ(rest.listed[0].operationId, "g1");
    EXPECT_EQ(rest.listed[1].operationId, "g4");
    // Leaving ids out hides them from the choice and does not alter the rows.
    EXPECT_EQ(operation("g3").state, OfflineOperationState::frozen);
    EXPECT_EQ(operation("g1").state, OfflineOperationState::queued);
    EXPECT_FALSE(await(queue->isEmpty()));
    // Acknowledging does not ask for a frozen state here: queued g1 and blocked g4 go along with
    // the frozen two.
    await(queue->acknowledge(queuedIds(), {}));
    EXPECT_TRUE(await(queue->isEmpty()));
}

// A freeze takes a listing read ahead only while it is what the freeze would
// read itself: after any write in between, by this connection or another, or
// for another set of left-out operations, it reads the queue again.
TEST_F(OfflineQueueStoreTest, AListingReadAheadStandsInOnlyWhileNothingWasWritten) {
    // `meanwhile` runs between reading ahead and freezing. The freeze leaves out g0 in all cases,
    // so a listing read with another set, as in the last case, still has g0 in it and must not be
    // used.
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        QStringList leftOutAhead;
        QStringList listed;  // what the freeze then chooses from
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, {"g0"}, {"g1", "g2"}},
        {"a draft saved", [this] { queueGoal("g3", kStart + 3); }, {"g0"}, {"g1", "g2", "g3"}},
        {"a write to another table",
         [this] { await(database->customStatement("DELETE FROM image_cache", {}, {"image_cache"})); }, {"g0"},
         {"g1", "g2"}},
        {"another connection's write",
         [this] {
             // Changes a record id and not the operation id, so the list of ids looks the same
             // either way; the comparison of record ids in the loop below is what would catch an
             // old listing.
             test::RawFile(dir.filePath(QStringLiteral("verdane_app.db")))
                 .exec("UPDATE offline_operations SET record_id = 'r2' WHERE operation_id = 'g2'");
         },
         {"g0"}, {"g1", "g2"}},
        {"another batch left out", [] {}, {}, {"g1", "g2"}},
    };
    for (const Case& c : cases) {
        // Empties the queue so that g3 of an earlier case does not turn up in the later ones.
        await(queue->acknowledge(queuedIds(), {}));
        queueGoal("g0", kStart);
        queueGoal("g1", kStart + 1);
        queueGoal("g2", kStart + 2);
        const auto listing = await(queue->listAhead(c.leftOutAhead));
        c.meanwhile();
        const OfflineBatchFreeze batch = await(queue->freezeNextBatch(
            [](const std::vector<OfflineOperation>&, qint64) { return std::vector<OfflineOperation>{}; }, {"g0"},
            listing));
        QStringList listed;
        for (const OfflineOperation& operation : batch.listed) {
            listed.push_back(operation.operationId);
            EXPECT_EQ(operation.recordId, this->operation(operation.operationId).recordId) << c.what;
        }
        EXPECT_EQ(listed, c.listed) << c.what;
    }
}

TEST_F(OfflineQueueStoreTest, FailuresAndRetriesMoveOperationsBetweenStates) {
    queueGoal("g1");
    queueGoal("g2");
    await(queue->freeze({"g1", "g2"}));

    // Without `blocked` the failure counts as uncertain: the operation stays frozen and gets a
    // retry time 30000 ms on.
    await(queue->fail({"g1"}, "SYNC_UNCONFIRMED", diagnostic(), "lost"));
    OfflineOperation uncertain = operation("g1");
    EXPECT_EQ(uncertain.state, OfflineOperationState::frozen);
    EXPECT_EQ(uncertain.retryAtMs, kStart + 30000);
    EXPECT_EQ(uncertain.errorMessage, "lost");
    ASSERT_TRUE(uncertain.diagnostic);
    EXPECT_FALSE(uncertain.canEdit());
    // retry() lifts the wait and the message but not the freeze, because the first send may still
    // have arrived and the request has to stay as it was.
    await(queue->retry("g1"));
    uncertain = operation("g1");
    EXPECT_EQ(uncertain.state, OfflineOperationState::frozen);
    EXPECT_FALSE(uncertain.retryAtMs);
    EXPECT_FALSE(uncertain.errorMessage);
    EXPECT_TRUE(uncertain.diagnostic) << "the diagnostic stays after a retry";

    // Two settings work together: `blocked` marks the record as refused, and confirmedNeverCreated
    // removes the send time, which is what opens it to editing and plain deletion.
    await(queue->fail({"g2"}, "GOAL_INVALID", std::nullopt, "bad",
                      OfflineFailOptions{.blocked = true, .confirmedNeverCreated = {"g2"}}));
    const OfflineOperation refused = operation("g2");
    EXPECT_EQ(refused.state, OfflineOperationState::blocked);
    EXPECT_FALSE(refused.attemptedAtMs);
    EXPECT_TRUE(refused.canEdit());
    await(queue->deleteDraft("g2"));
    EXPECT_EQ(queuedIds(), QStringList{"g1"});

    // A failure before this send says nothing about the earlier one, so g1 keeps its state and
    // first send time and just takes the new message.
    await(queue->failBeforeSend({"g1"}, "SYNC_CONNECTION_FAILED", std::nullopt, "offline"));
    EXPECT_EQ(operation("g1").state, OfflineOperationState::frozen);
    EXPECT_EQ(operation("g1").attemptedAtMs, kStart);
    EXPECT_EQ(operation("g1").errorMessage, "offline");
}

TEST_F(OfflineQueueStoreTest, ARecordRefusedAfterItWasSentCanBeRevisedOrDiscarded) {
    queueGoal("g1");
    queueGoal("g2");
    await(queue->freeze({"g1", "g2"}));
    // No ids are given as confirmed, so both keep their send time: refused, but possibly known to
    // the service.
    await(queue->fail({"g1", "g2"}, "GOAL_DUPLICATE", diagnostic(), "refused", OfflineFailOptions{.blocked = true}));
    ASSERT_TRUE(operation("g1").attemptedAtMs);

    EXPECT_EQ(conflictCode(queue->saveDraft(goalPayload("g1", kStart, "Run"), goalPayload("g1", kStart), "g1",
                                            OfflineEntityType::goal)),
              "OFFLINE_REQUEST_FROZEN");
    OfflineDraftOptions revise;
    revise.reviseRefused = true;
    await(queue->saveDraft(goalPayload("g1", kStart, "Run"), goalPayload("g1", kStart, "Run"), "g1",
                           OfflineEntityType::goal, revise));
    const OfflineOperation revised = operation("g1");
    EXPECT_EQ(revised.state, OfflineOperationState::queued);
    EXPECT_FALSE(revised.attemptedAtMs);
    EXPECT_FALSE(revised.diagnostic);
    EXPECT_EQ(revised.payload()["title"], "Run");

    EXPECT_EQ(conflictCode(queue->deleteDraft("g2")), "OFFLINE_REQUEST_FROZEN");
    // A plain delete is refused for a record that was sent; discardRefused is the explicit way,
    // and takes the diagnostic with it.
    await(queue->discardRefused("g2"));
    EXPECT_EQ(queuedIds(), QStringList{"g1"});
    EXPECT_EQ(document(offlineDiagnosticsCollection, "g2"), std::nullopt);
    EXPECT_EQ(conflictCode(queue->discardRefused("g1")), "OFFLINE_REQUEST_FROZEN") << "only refused records";
}

TEST_F(OfflineQueueStoreTest, AcknowledgeChangesCachesAndQueueTogetherOrNotAtAll) {
    queueAction("a1", {}, {"/tmp/x/1.jpg", "/tmp/x/2.jpg"});
    queueGoal("g1");
    await(queue->freeze({"g1"}));
    await(queue->fail({"g1"}, "SYNC_UNCONFIRMED", diagnostic(), "lost"));
    const AccountDocumentsTable documents = database->accountDocumentsTable();

    // The callback writes first and throws then, so the test sees a write that was already made
    // being undone with the rest.
    EXPECT_THROW(await(queue->acknowledge({"a1", "g1"},
                                          [documents](DatabaseSession& s) {
                                              s.upsert(documents, AccountDocumentsTableCompanion::insert(
                                                                      "u1", "cache", "a1", "{}", 0));
                                              throw StateError("cache write failed");
                                          })),
                 StateError);
    EXPECT_EQ(queuedIds(), (QStringList{"a1", "g1"}));
    EXPECT_EQ(document("cache", "a1"), std::nullopt);
    EXPECT_EQ(document(localImageCleanupCollection, "/tmp/x/1.jpg"), std::nullopt);

    await(queue->acknowledge({"a1", "g1"}, [documents](DatabaseSession& s) {
        s.upsert(documents, AccountDocumentsTableCompanion::insert("u1", "cache", "a1", "{}", 0));
    }));
    EXPECT_TRUE(queuedIds().isEmpty());
    EXPECT_EQ(document("cache", "a1"), Json::object());
    EXPECT_EQ(document(localImageCleanupCollection, "/tmp/x/2.jpg"), (Json{{"path", "/tmp/x/2.jpg"}}));
    EXPECT_EQ(document(offlineDiagnosticsCollection, "g1"), std::nullopt);
}

// A batch of the engine's size is read and written a chunk of ids per
// statement: the records at the far end of it are frozen, answered and
// acknowledged like the first ones.
TEST_F(OfflineQueueStoreTest, ABatchLargerThanOneStatementIsFrozenAndAcknowledgedWhole) {
    QStringList ids;
    for (int i = 0; i <= 520; ++i) {
        ids.push_back(QStringLiteral("g%1").arg(i, 4, 10, QLatin1Char('0')));
        queueGoal(ids.back(), kStart + i);
    }
    queueAction("a-late", {}, {"/img/late.jpg"}, kStart + 5000);
    ids.push_back("a-late");
    queueGoal("left-alone", kStart + 6000);
    // g0510 is frozen at kStart and then fails; g0005 fails without having been frozen. Both have
    // a diagnostic, but when the batch is frozen at kStart + 1000, g0510 keeps kStart and g0005
    // gets the new time.
    await(queue->freeze({"g0510"}));
    await(queue->fail({"g0510", "g0005"}, "SYNC_UNCONFIRMED", diagnostic(), "lost"));
    now += 1000;

    // Asked for in reverse, so an answer in creation order would fail the comparison of ids.
    QStringList backwards = ids;
    std::reverse(backwards.begin(), backwards.end());
    const std::vector<OfflineOperation> frozen = await(queue->freeze(backwards));
    ASSERT_EQ(frozen.size(), std::size_t(backwards.size()));
    for (std::size_t i = 0; i < frozen.size(); ++i) {
        const OfflineOperation& answered = frozen[i];
        EXPECT_EQ(answered.operationId, backwards[qsizetype(i)]);
        EXPECT_EQ(answered.state, OfflineOperationState::frozen);
        EXPECT_EQ(answered.updatedAtMs, now);
        EXPECT_EQ(answered.attemptedAtMs, answered.operationId == "g0510" ? kStart : now)
            << answered.operationId.toStdString();
        // Freezing clears the message of the last failure but keeps its diagnostic.
        EXPECT_FALSE(answered.errorMessage) << answered.operationId.toStdString();
        EXPECT_EQ(answered.diagnostic.has_value(), answered.operationId == "g0510" || answered.operationId == "g0005")
            << answered.operationId.toStdString();
        const OfflineOperation stored = operation(answered.operationId);
        EXPECT_EQ(std::tie(answered.payloadJson, answered.projectionJson, answered.createdAtMs, answered.updatedAtMs,
                           answered.attemptedAtMs, answered.retryAtMs, answered.dependencyIds, answered.attachments),
                  std::tie(stored.payloadJson, stored.projectionJson, stored.createdAtMs, stored.updatedAtMs,
                           stored.attemptedAtMs, stored.retryAtMs, stored.dependencyIds, stored.attachments))
            << "answered as stored: " << answered.operationId.toStdString();
        EXPECT_EQ(answered.state, stored.state);
        EXPECT_EQ(answered.errorMessage, stored.errorMessage);
    }
    EXPECT_EQ(operation("left-alone").state, OfflineOperationState::queued);

    await(queue->acknowledge(ids, {}));
    EXPECT_EQ(queuedIds(), QStringList{"left-alone"});
    EXPECT_EQ(document(offlineDiagnosticsCollection, "g0510"), std::nullopt);
    EXPECT_EQ(document(offlineDiagnosticsCollection, "g0005"), std::nullopt);
    EXPECT_EQ(document(localImageCleanupCollection, "/img/late.jpg"), (Json{{"path", "/img/late.jpg"}}));
}

TEST_F(OfflineQueueStoreTest, AnUploadedImageJoinsOnlyTheDraftThatDidNotChangeMeanwhile) {
    queueAction("a1", {}, {"/img/1.jpg", "/img/2.jpg"});
    // The state the upload started from. The store holds it against the current row before it adds
    // the name, so an image cannot land in a draft that changed during the upload.
    const OfflineOperation before = operation("a1");

    EXPECT_TRUE(await(queue->attachUploadedImage(before, "/img/1.jpg", "actions/1.jpg")));
    const OfflineOperation after = operation("a1");
    // One step moves the image: its path leaves attachments and projection and goes to the cleanup
    // list, and its name enters the payload.
    EXPECT_EQ(after.attachments, QStringList{"/img/2.jpg"});
    EXPECT_EQ(after.payload()["imageNames"], Json::array({"actions/1.jpg"}));
    EXPECT_EQ(after.projection()["localImagePaths"], Json::array({"/img/2.jpg"}));
    EXPECT_EQ(document(localImageCleanupCollection, "/img/1.jpg"), (Json{{"path", "/img/1.jpg"}}));

    EXPECT_FALSE(await(queue->attachUploadedImage(before, "/img/2.jpg", "actions/2.jpg"))) << "stale operation";
    // The clock moves so that the draft saved next has a later update time than `after`; the
    // attachment list is the same, so it would not show the edit.
    now += 1;
    queueAction("a1", {}, {"/img/2.jpg"});
    EXPECT_FALSE(await(queue->attachUploadedImage(after, "/img/2.jpg", "actions/2.jpg"))) << "edited meanwhile";
    EXPECT_EQ(operation("a1").attachments, QStringList{"/img/2.jpg"});
}

TEST_F(OfflineQueueStoreTest, AnEntryImageNeedsExactlyOneActionThatShowsIt) {
    const Json payload{{"entryId", "e1"},
                       {"createdAt", kStart},
                       {"actions", Json::array({Json{{"actionId", "a1"}}, Json{{"actionId", "a2"}}})}};
    const auto projectionWith = [](Json first, Json second) {
        return Json{{"entryId", "e1"},
                    {"actions", Json::array({Json{{"actionId", "a1"}, {"localImagePaths", std::move(first)}},
                                             Json{{"actionId", "a2"}, {"localImagePaths", std::move(second)}}})}};
    };
    OfflineDraftOptions options;
    options.attachments = {"/img/1.jpg"};
    // Both actions show the image, so the store cannot tell which one gets the name; it throws and
    // leaves the attachment in place.
    await(queue->saveDraft(payload, projectionWith(Json::array({"/img/1.jpg"}), Json::array({"/img/1.jpg"})), "e1",
                           OfflineEntityType::practiceEntry, options));
    EXPECT_THROW(await(queue->attachUploadedImage(operation("e1"), "/img/1.jpg", "actions/1.jpg")), StateError);
    EXPECT_EQ(operation("e1").attachments, QStringList{"/img/1.jpg"});

    // Now a2 alone shows it, and the name goes to index 1 of the payload's actions, the same
    // action as in the projection.
    await(queue->saveDraft(payload, projectionWith(Json::array(), Json::array({"/img/1.jpg"})), "e1",
                           OfflineEntityType::practiceEntry, options));
    EXPECT_TRUE(await(queue->attachUploadedImage(operation("e1"), "/img/1.jpg", "actions/1.jpg")));
    const OfflineOperation entry = operation("e1");
    EXPECT_EQ(entry.payload()["actions"][1]["imageNames"], Json::array({"actions/1.jpg"}));
    EXPECT_FALSE(entry.payload()["actions"][0].contains("imageNames"));
    EXPECT_EQ(entry.projection()["actions"][1]["localImagePaths"], Json::array());
    EXPECT_TRUE(entry.attachments.isEmpty());
}

TEST_F(OfflineQueueStoreTest, ARecordOthersReferToIsNotDeleted) {
    queueGoal("g1");
    queueAction("a1", {"g1"});
    // a1 names g1 as a dependency, so g1 can go after a1 is gone, not before.
    EXPECT_EQ(conflictCode(queue->deleteDraft("g1")), "OFFLINE_RECORD_REFERENCED");
    await(queue->deleteDraft("a1"));
    await(queue->deleteDraft("g1"));
    EXPECT_TRUE(queuedIds().isEmpty());
}

TEST_F(OfflineQueueStoreTest, ExpiryCountsOnlyRecordsNeverSent) {
    OfflineOperation op;
    op.createdAtMs = kStart;
    // The limit itself is still within: a record expires one millisecond later.
    EXPECT_FALSE(op.isExpiredAt(kStart + offlineOperationExpiryMs));
    EXPECT_TRUE(op.isExpiredAt(kStart + offlineOperationExpiryMs + 1));
    // With a send time the age no longer matters, since dropping the record could hide one the
    // service has stored.
    op.attemptedAtMs = kStart;
    EXPECT_FALSE(op.isExpiredAt(kStart + 10 * offlineOperationExpiryMs));
}

TEST_F(OfflineQueueStoreTest, StoredIdListsReadAsTheJsonTheyHold) {
    // Lists the store writes itself, with the characters that need care.
    const QStringList written{"a\"b", "c\\d", ",", "]", "[\"x\"]", QString::fromUtf8("中文 e\u0301"), "", "tab\there"};
    // These texts would break a list joined or split by hand: a quote, a backslash, a comma, a
    // bracket, a whole JSON array as text, an empty id and a tab.
    queueAction("a1", written);
    EXPECT_EQ(await(queue->get("a1"))->dependencyIds, written);

    struct Case {
        const char* stored;
        std::optional<QStringList> read;  // none: the read fails
    };
    const Case cases[] = {
        {R"([])", QStringList{}},
        {R"(["g1","g2"])", QStringList{"g1", "g2"}},
        {R"([ "g1" , "g2" ])", QStringList{"g1", "g2"}},
        {R"(["g\u0031","\"q\""])", QStringList{"g1", "\"q\""}},
        {R"([""])", QStringList{""}},
        {R"(["a",])", std::nullopt},
        {R"(["a""b"])", std::nullopt},
        {R"(["a)", std::nullopt},
        {R"([1])", std::nullopt},
        {"[\"line\nbreak\"]", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        await(database->customStatement("UPDATE offline_operations SET dependency_ids_json = ?",
                                         {QString::fromUtf8(c.stored)}, {"offline_operations"}));
        if (c.read) {
            EXPECT_EQ(await(queue->get("a1"))->dependencyIds, *c.read) << c.stored;
        } else {
            EXPECT_THROW(await(queue->get("a1")), FormatException) << c.stored;
        }
    }
}

TEST_F(OfflineQueueStoreTest, AnUnknownStoredStateMakesTheReadFail) {
    queueGoal("g1");
    // The state is written past the store, which knows no such value. The whole list fails, so a
    // row it cannot interpret is not passed over in silence.
    await(database->customStatement("UPDATE offline_operations SET state = 'SENT'", {}, {"offline_operations"}));
    try {
        await(queue->list());
        ADD_FAILURE() << "read an unknown state";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unknown offline operation state"));
    }
}

}  // namespace
}  // namespace verdane

namespace verdane {
namespace {

TEST(OfflineNestedRecordIdsTest, APracticeEntryCarriesTheTextIdsOfItsListedActionsAndCommitments) {
    struct Case {
        const char* name;
        OfflineEntityType type;
        const char* payload;
        QStringList nested;
    };
    // Action ids come before commitment ids. In the second case the number 7, the bare text a3 and
    // the object without actionId are passed over one by one, so a5 is still found, while
    // commitments that are an object and no array give nothing.
    const Case cases[] = {
        {"entry with both lists",
         OfflineEntityType::practiceEntry,
         R"({"actions":[{"actionId":"a1"},{"actionId":"a2"}],"commitments":[{"commitmentId":"c1"}]})",
         {"a1", "a2", "c1"}},
        {"wrong kinds skipped",
         OfflineEntityType::practiceEntry,
         R"({"actions":[{"actionId":7},"a3",{"id":"a4"},{"actionId":"a5"}],"commitments":{"commitmentId":"c2"}})",
         {"a5"}},
        {"entry without lists", OfflineEntityType::practiceEntry, R"({"note":"x"})", {}},
        {"an action carries nothing else", OfflineEntityType::action, R"({"actions":[{"actionId":"a1"}]})", {}},
    };
    for (const Case& c : cases) {
        OfflineOperation operation;
        operation.entityType = c.type;
        operation.recordId = QStringLiteral("r1");
        operation.payloadJson = QString::fromUtf8(c.payload);
        EXPECT_EQ(offlineNestedRecordIds(operation), c.nested) << c.name;
    }
}

}  // namespace
}  // namespace verdane
