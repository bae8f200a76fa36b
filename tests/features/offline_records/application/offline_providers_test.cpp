// The account's offline stores and engine in the real container: none for a
// guest, one set per signed-in account, and the old engine ended on a switch.
#include "core/database/account_document_store.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/domain/offline_image_copies.h"
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "tests/support/offline_queue_records.h"
#include "tests/support/signed_in_app.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class OfflineProvidersTest : public SignedInAppTest {
protected:
    // Asks the container anew on each call, so after a sign-in or sign-out the result belongs to
    // the current account. A test that needs the earlier object has to keep the pointer itself.
    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider) {
        return container().read(provider);
    }
    // The stores, drafts and engine are null without an account, but the operations feed still
    // exists and holds a finished, empty list, so its readers need no special case for a guest.
    void expectNoAccountStores() {
        EXPECT_EQ(read(offlineQueueStoreProvider), nullptr);
        EXPECT_EQ(read(accountDocumentStoreProvider), nullptr);
        EXPECT_EQ(read(offlineDraftsProvider), nullptr);
        EXPECT_EQ(read(offlineSyncEngineProvider), nullptr);
        const AsyncValue<OfflineOperationList>& operations = read(offlineOperationsProvider)->state();
        // Stops before value() is called on a state without one. An ASSERT in a helper ends only
        // the helper, and the calling test carries on.
        ASSERT_TRUE(operations.hasValue());
        EXPECT_FALSE(operations.isLoading());
        EXPECT_TRUE(operations.value().empty());
    }
};

TEST_F(OfflineProvidersTest, GuestsAndSignedOutUsersHaveNoStores) {
    expectNoAccountStores();
    signIn("u1");
    ASSERT_NE(read(offlineQueueStoreProvider), nullptr);
    EXPECT_EQ(read(offlineQueueStoreProvider)->userId(), "u1");
    EXPECT_EQ(read(accountDocumentStoreProvider)->userId(), "u1");
    EXPECT_EQ(read(offlineDraftsProvider)->userId(), "u1");
    EXPECT_NE(read(offlineSyncEngineProvider), nullptr);
    signOut();
    // Signing out has to lead back to the same state as before the first sign-in, with nothing of
    // u1 kept.
    expectNoAccountStores();
}

TEST_F(OfflineProvidersTest, AnotherAccountGetsItsOwnStoresAndEndsTheOldEngine) {
    signIn("u1");
    // Holding the pointer keeps the first engine's memory alive after the switch, so it can still
    // be asked whether it was disposed. It also means the second engine cannot reuse its address,
    // which makes the comparison of the two meaningful.
    const std::shared_ptr<OfflineSyncEngine> first = read(offlineSyncEngineProvider);
    // Gives u1 a record that could leak; without it, an empty list for u2 would prove nothing.
    queueOfflineGoal(*read(offlineQueueStoreProvider), "g-u1", QDateTime::currentMSecsSinceEpoch());
    signIn("u2");
    EXPECT_TRUE(first->isDisposed());
    const std::shared_ptr<OfflineSyncEngine> second = read(offlineSyncEngineProvider);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isDisposed());
    EXPECT_EQ(read(offlineQueueStoreProvider)->userId(), "u2");
    // The feed reads the queue asynchronously, so the list is awaited before its content is
    // judged.
    ASSERT_TRUE(spinUntil([&] { return read(offlineOperationsProvider)->state().hasValue(); }));
    EXPECT_TRUE(read(offlineOperationsProvider)->state().value().empty()) << "u1's queue is not shown to u2";
}

TEST_F(OfflineProvidersTest, SignInStateChangesOfTheSameAccountKeepItsStoresAndEngine) {
    signIn("u1");
    const std::shared_ptr<OfflineQueueStore> store = read(offlineQueueStoreProvider);
    const std::shared_ptr<OfflineSyncEngine> engine = read(offlineSyncEngineProvider);
    const std::shared_ptr<OfflineOperationsFeed> operations = read(offlineOperationsProvider);
    // Goes through the sign-in controller while u1 stays signed in, so nothing that hangs on the
    // account may be rebuilt.
    read(authControllerProvider)->clearError();
    // These compare pointers, not contents: a new store for the same user would fail here even if
    // it held the same records.
    EXPECT_EQ(read(offlineQueueStoreProvider), store);
    EXPECT_EQ(read(offlineSyncEngineProvider), engine);
    EXPECT_EQ(read(offlineOperationsProvider), operations);
    EXPECT_FALSE(engine->isDisposed());
}

// What other features get of the queue and its image copies serves the account
// signed in now: a copy made after a switch lands in the new account's folder.
TEST_F(OfflineProvidersTest, TheQueueAndImageCopiesOtherFeaturesUseFollowTheAccount) {
    // The picked image lives in a folder of its own, apart from the account folders, and is
    // deleted with it when the test ends.
    QTemporaryDir picked;
    const QString image = picked.filePath("photo.png");
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    // Closing writes out the buffered bytes, so the copies below are made from a complete file.
    file.close();
    EXPECT_EQ(read(offlineRecordQueueProvider), nullptr);
    EXPECT_EQ(read(offlineImageCopiesProvider), nullptr);
    // u2 signs in straight over u1, with no sign-out between, so the second round tests the switch
    // itself.
    for (const char* userId : {"u1", "u2"}) {
        signIn(userId);
        ASSERT_NE(read(offlineRecordQueueProvider), nullptr);
        EXPECT_EQ(read(offlineRecordQueueProvider)->userId(), userId);
        queueOfflineGoal(*read(offlineQueueStoreProvider), QStringLiteral("g-") + userId,
                         QDateTime::currentMSecsSinceEpoch());
        const std::vector<OfflineOperation> queued = await(read(offlineRecordQueueProvider)->list());
        // In the second round a count of one also shows that g-u1 is not listed for u2.
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].recordId, QStringLiteral("g-") + userId);
        const QStringList copies = await(read(offlineImageCopiesProvider)->retain({image}));
        ASSERT_EQ(copies.size(), 1);
        const QString folder = OfflineImageStore::folderFor(userId);
        // For a file, absolutePath gives the directory without the file name; making both sides
        // absolute keeps a relative folder path from failing the comparison.
        EXPECT_EQ(QFileInfo(copies[0]).absolutePath(), QDir(folder).absolutePath());
        await(read(offlineImageCopiesProvider)->remove(copies));
        EXPECT_FALSE(QFile::exists(copies[0]));
    }
    signOut();
    EXPECT_EQ(read(offlineRecordQueueProvider), nullptr);
    EXPECT_EQ(read(offlineImageCopiesProvider), nullptr);
}

TEST_F(OfflineProvidersTest, TheOperationsListFollowsEveryChangeOfTheQueue) {
    signIn("u1");
    const std::shared_ptr<OfflineOperationsFeed> operations = read(offlineOperationsProvider);
    // Waits for the first read to finish, so that the empty list is a result and the later changes
    // come from the queue.
    ASSERT_TRUE(spinUntil([&] { return operations->state().hasValue() && !operations->state().isLoading(); }));
    EXPECT_TRUE(operations->state().value().empty());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    queueOfflineGoal(*read(offlineQueueStoreProvider), "g-2", now);
    // Queued second but created one second earlier, so g-1 comes first only if the list is sorted
    // by creation time and not by insertion.
    queueOfflineGoal(*read(offlineQueueStoreProvider), "g-1", now - 1000);
    // The two writes may reach the feed one after the other, so the wait is for both records and
    // not just for a change.
    ASSERT_TRUE(spinUntil([&] { return operations->state().hasValue() && operations->state().value().size() == 2; }));
    EXPECT_EQ(operations->state().value()[0].operationId, "g-1") << "queue order: by creation time";
    await(read(offlineQueueStoreProvider)->deleteDraft("g-1"));
    // The feed is not asked to reload; it has to notice the delete by itself.
    ASSERT_TRUE(spinUntil([&] { return operations->state().value().size() == 1; }));
    EXPECT_EQ(operations->state().value()[0].operationId, "g-2");
}

}  // namespace
}  // namespace verdane::test
