/*
 * Takes practice entries through their two ways out: into the offline queue, where they can be
 * edited until they are delivered, and straight to the service as an append to an entry it already
 * holds. Each test is signed in as u1 and uses the queue store, sync engine and providers of the
 * same container as the writer, so what the writer stores is read back through them. The append is
 * tested in steps: picked images are copied and then uploaded, references are checked, and the
 * body is sent with the version the service holds.
 */
#include "features/practice/application/practice_entry_writer.h"

#include "core/network/api/user_api_exception.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/domain/offline_operation_conflict.h"
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_repository.h"
#include "tests/support/signed_in_app.h"

#include <QFile>

namespace verdane::test {
namespace practice_entry_writer_test {
namespace {

constexpr qint64 kSaved = 1767250000000;

class PracticeEntryWriterTest : public SignedInAppTest {
protected:
    void SetUp() override {
        // The order matters: the base prepares the app, the account is signed in, and only then is
        // the writer made, since forAccount gets the container and no account id.
        SignedInAppTest::SetUp();
        signIn("u1");
        writer = PracticeEntryWriter::forAccount(container());
    }
    std::shared_ptr<OfflineQueueStore> queueStore() { return container().read(offlineQueueStoreProvider); }
    // A complete entry with one titled action on seed 1. The action's id is derived from the
    // entry's, so "e1" gives "e1-a" and entries with different ids never share an action.
    static PracticeEntryContent entryFor(const char* occurrenceId, const char* entryId = "e1") {
        PracticeEntryContent content;
        content.entryId = QString::fromLatin1(entryId);
        content.createdAt = kSaved;
        content.planId = QStringLiteral("p1");
        content.occurrenceId = QString::fromLatin1(occurrenceId);
        PracticeActionDraft action = PracticeActionDraft::fromSource(Json{{"actionId", std::string(entryId) + "-a"}});
        action.title = QStringLiteral("Helped");
        action.seedIds = {1};
        content.actions.push_back(action);
        return content;
    }
    // The content is only the three letters "png", enough for copying and uploading bytes. The
    // file is closed when the function returns, so the writer finds it fully written.
    QString picture(const char* name) {
        QFile file(pictures.filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
        file.write("png");
        return file.fileName();
    }

    // Removes the folder and its pictures when the test object is destroyed, so the paths stay
    // valid for the whole test.
    QTemporaryDir pictures;
    std::shared_ptr<PracticeEntryWriter> writer;
};

TEST_F(PracticeEntryWriterTest, ANewEntryIsQueuedAndListedAsPending) {
    // The empty third argument marks a new entry; an edit passes the operation it was opened from.
    await(writer->queue(entryFor("o1"), {}, std::nullopt, kSaved));
    const std::optional<OfflineOperation> queued = await(queueStore()->get("e1"));
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(queued->entityType, OfflineEntityType::practiceEntry);
    EXPECT_EQ(queued->payload()["occurrenceId"], "o1");
    // The content names no user, so this id can only have been added on the way into the queue.
    EXPECT_EQ(queued->projection()["actions"][0]["userId"], "u1");
    // The entries provider follows the queue with a delay. A failed read counts as not there yet,
    // and each round reads the provider again.
    ASSERT_TRUE(spinUntil([&] {
        try {
            const std::vector<Json> entries = await(container().read(practiceEntriesProvider)->future());
            return entries.size() == 1 && entries[0]["localPending"] == true;
        } catch (...) {
            return false;
        }
    }));
    // Another entry for the same occurrence is refused; the queued one itself may be edited.
    EXPECT_THROW(await(writer->checkNoOtherLocalEntry("e2", "o1")), UserApiException);
    // The entry's own id is left out of the search; otherwise a queued entry would block its own
    // edit.
    await(writer->checkNoOtherLocalEntry("e1", "o1"));
    PracticeEntryContent edited = entryFor("o1");
    edited.note = QStringLiteral("edited");
    await(writer->queue(edited, {}, queued, kSaved + 5000));
    EXPECT_EQ((*await(queueStore()->get("e1"))).payload()["note"], "edited");
    // The edit is saved five seconds later, yet the operation keeps its first creation time.
    EXPECT_EQ((*await(queueStore()->get("e1"))).createdAtMs, queued->createdAtMs);
}

TEST_F(PracticeEntryWriterTest, AnEditOfAnEntryThatWasSentMeanwhileChangesNothing) {
    await(writer->queue(entryFor("o1"), {}, std::nullopt, kSaved));
    // Taken before the synchronization, as a composer would hold it while the entry is delivered
    // behind its back.
    const OfflineOperation opened = *await(queueStore()->get("e1"));
    await(container().read(offlineSyncEngineProvider)->synchronize());
    EXPECT_FALSE(await(queueStore()->get("e1")).has_value()) << "delivered";
    PracticeEntryContent edited = entryFor("o1");
    edited.note = QStringLiteral("too late");
    try {
        // The opened operation is no longer in the queue, and that mismatch is what raises the
        // conflict. Queueing it anyway would send the entry a second time.
        await(writer->queue(edited, {}, opened, kSaved + 5000));
        ADD_FAILURE() << "an entry the service holds was queued again";
    } catch (const OfflineOperationConflict& conflict) {
        EXPECT_EQ(conflict.code(), QStringLiteral("OFFLINE_DRAFT_CHANGED"));
    }
    EXPECT_FALSE(await(queueStore()->get("e1")).has_value());
    // The one request is the delivery itself; the refused edit added none.
    EXPECT_EQ(service().requests("POST", "/api/practice/entries").size(), 1);
}

TEST_F(PracticeEntryWriterTest, PickedImagesAreCopiedOnceAndUploadedForAnAppend) {
    // Shared because the writer changes the content in place: what was copied or uploaded before a
    // failure stays recorded for the next attempt.
    auto content = std::make_shared<PracticeEntryContent>(entryFor("o1"));
    content->actions[0].pickedImages = {picture("one.png"), picture("two.png")};
    await(writer->keepPickedImages(content));
    ASSERT_EQ(content->actions[0].localImagePaths.size(), 2);
    EXPECT_TRUE(content->actions[0].pickedImages.isEmpty()) << "a later attempt copies nothing again";
    const QString folder = OfflineImageStore::folderFor("u1");
    EXPECT_TRUE(OfflineImageStore::liesInside(folder, content->actions[0].localImagePaths[0]));

    // Uploads are not repeated: the second one fails once.
    service().setState("files", Json{{"failUploads", Json::array({2})}});
    // Two paths are waiting. The first moves to the image names, the second fails and stays a
    // path, which leaves one of each; the next call then has only that one to upload.
    EXPECT_ANY_THROW(await(writer->uploadLocalImages(content)));
    EXPECT_EQ(content->actions[0].imageNames.size(), 1) << "the first upload stays uploaded";
    EXPECT_EQ(content->actions[0].localImagePaths.size(), 1);
    await(writer->uploadLocalImages(content));
    EXPECT_EQ(content->actions[0].imageNames.size(), 2);
    EXPECT_TRUE(content->actions[0].localImagePaths.isEmpty());
}

TEST_F(PracticeEntryWriterTest, AnAppendGoesOnceToTheServiceAndRefusesQueuedReferences) {
    // The service holds the entry at version 3 with empty lists, so the action and the version 4
    // found at the end both come from the append.
    service().setState("practice", Json{{"u1", {{"entries", {{"synced", {{"entryId", "synced"}, {"type", "STANDARD"},
                                                                         {"status", "ACTIVE"}, {"createdAt", 1},
                                                                         {"version", 3}, {"actions", Json::array()},
                                                                         {"commitments", Json::array()}}}}}}}});
    const Json goal{{"goalId", "g-local"}, {"createdAt", kSaved}, {"title", "Read"}};
    // Saved only as a draft in the queue, so the goal exists on the device but not at the service.
    await(queueStore()->saveDraft(goal, goal, "g-local", OfflineEntityType::goal));
    PracticeEntryContent content = entryFor("o9", "synced");
    content.actions[0].goalIds = {QStringLiteral("g-local")};
    try {
        await(writer->checkReferencesSynced(content));
        ADD_FAILURE() << "an append referring to a queued goal";
    } catch (const UserApiException& refusal) {
        EXPECT_EQ(refusal.message(), practiceUnsyncedReferenceMessage);
    }
    // With the reference gone the same content passes, which shows that the queued goal was the
    // only obstacle.
    content.actions[0].goalIds.clear();
    await(writer->checkReferencesSynced(content));
    // The body and the send call must carry the same request id.
    const Json body = practiceAppendBody("r-append", practiceEntryPayload(content, kSaved));
    await(writer->sendAppend("synced", 3, "r-append", body));
    const Json served = service().state("practice")["u1"]["entries"]["synced"];
    EXPECT_EQ(served["actions"].size(), 1u);
    EXPECT_EQ(served["version"], 4);
    // A request left pending could be sent again, so a successful append must leave none behind.
    EXPECT_TRUE(await(container().read(practiceRepositoryProvider)->pendingRequests()).empty());
}

}  // namespace
}  // namespace practice_entry_writer_test
}  // namespace verdane::test
