// A practice entry queued offline as the composer queues it (its payload,
// projection, dependencies and images from the entry's wire maps) reaches the
// service once with its images, and its actions reach the home's cache.
#include "tests/features/practice/practice_repository_fixture.h"

#include "features/practice/domain/practice_entry_wire.h"

#include <QFile>

namespace verdane::test {
namespace practice_entry_sync_test {
namespace {

class PracticeEntrySyncTest : public PracticeRepositoryFixture {
protected:
    QTemporaryDir pictures;

    // A standard entry with one titled action showing one local image and one commitment on it.
    void queueEntry(const QString& imagePath) {
        PracticeEntryContent content;
        content.entryId = QStringLiteral("entry-1");
        content.createdAt = kStart;
        content.note = QStringLiteral("calm morning");
        content.planId = QStringLiteral("p1");
        content.occurrenceId = QStringLiteral("o1");
        PracticeActionDraft action = PracticeActionDraft::fromSource(Json{{"actionId", "action-1"}});
        action.title = QStringLiteral("Helped a neighbour");
        action.seedIds = {1};
        action.localImagePaths = {imagePath};
        content.actions.push_back(action);
        PracticeCommitmentDraft commitment =
            PracticeCommitmentDraft::fromSource(Json{{"commitmentId", "commitment-1"}, {"actionId", "action-1"}});
        commitment.content = QStringLiteral("Call again");
        content.commitments.push_back(commitment);
        const Json payload = practiceEntryPayload(content, kStart);
        const Json projection =
            practiceEntryProjection(payload, content, PracticeProjectionSource{.userId = QStringLiteral("u1")});
        await(queue->saveDraft(payload, projection, content.entryId, OfflineEntityType::practiceEntry,
                               OfflineDraftOptions{.attachments = practiceEntryAttachments(content),
                                                   .dependencyIds = practiceEntryDependencyIds(content)}));
    }
};

TEST_F(PracticeEntrySyncTest, AQueuedEntryReachesTheServiceOnceWithItsImage) {
    QFile image(pictures.filePath("kind.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write("png");
    image.close();
    servePractice(Json{{"occurrences", {{"o1", {{"occurrenceId", "o1"}, {"planId", "p1"}, {"scheduledAt", kStart}}}}}});
    queueEntry(image.fileName());
    const std::vector<Json> pending = await(repository->entries(false));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]["localPending"], true);

    synchronize();
    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty());
    const QList<RecordedRequest> posts = service().requests("POST", "/api/practice/entries");
    ASSERT_EQ(posts.size(), 1) << "sent once";
    const Json sent = posts[0].json();
    EXPECT_EQ(sent["entryId"], "entry-1");
    ASSERT_EQ(sent["actions"][0]["imageNames"].size(), 1u);
    EXPECT_TRUE(service().state("files")["objects"].contains(sent["actions"][0]["imageNames"][0].get<std::string>()));

    // The service holds the entry, its action and commitment with the entry's id, and the occurrence is done.
    const Json served = servedPractice();
    EXPECT_EQ(served["entries"]["entry-1"]["version"], 1);
    EXPECT_EQ(served["occurrences"]["o1"]["completedEntryId"], "entry-1");
    EXPECT_EQ(this->served("actions")["action-1"]["practiceEntryId"], "entry-1");
    EXPECT_EQ(this->served("commitments")["commitment-1"]["practiceEntryId"], "entry-1");
    // The receipt is the stored entry; the home's cache shows its action.
    const Json stored = await(repository->entry("entry-1", false));
    EXPECT_FALSE(stored.contains("localPending"));
    EXPECT_EQ(stored["syncedAt"], served["entries"]["entry-1"]["syncedAt"]);
    EXPECT_EQ(cachedActionCount(), 1);

    // A resent creation (a lost answer) changes nothing on the service.
    const HttpResponse again = await(chain.client->post("/practice/entries", sent));
    EXPECT_EQ(again.json()["data"]["entryId"], "entry-1");
    EXPECT_EQ(servedPractice()["entries"].size(), 1u);
    EXPECT_EQ(this->served("actions").size(), 1u);
}

}  // namespace
}  // namespace practice_entry_sync_test
}  // namespace verdane::test
