/*
 * Checks how image copies are kept in a folder per user and deleted again without touching files
 * outside it. Each test points VERDANE_HOME at a temporary directory, and picked() makes the
 * source files in a second one. retain() copies them in, remove() deletes named copies, and
 * cleanReleased() works from the cleanup documents that the queue leaves when an operation with
 * images is acknowledged.
 */
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "tests/features/offline_records/offline_queue_fixture.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace verdane {
namespace {

using test::await;

class OfflineImageStoreTest : public test::OfflineQueueFixture {
protected:
    void SetUp() override { qputenv("VERDANE_HOME", home.path().toUtf8()); }
    // Unset again, as the directory is deleted with the fixture and the variable would outlive it
    // for later tests in the process.
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    QString picked(const QString& name) {
        const QString path = QDir(pickedDir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("image bytes");
        return path;
    }

    QTemporaryDir home;
    QTemporaryDir pickedDir;
};

TEST_F(OfflineImageStoreTest, CopiesGetNewNamesInTheUsersOwnFolder) {
    const QStringList copies = await(OfflineImageStore::retain("abc", {picked("Photo.JPG"), picked("raw")}));
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(QFileInfo(copies[0]).absolutePath(), QDir(OfflineImageStore::folderFor("abc")).absolutePath());
    // The extension is kept but in lower case: .JPG becomes .jpg.
    EXPECT_TRUE(copies[0].endsWith(".jpg"));
    EXPECT_EQ(QFileInfo(copies[0]).completeBaseName().size(), 36);
    EXPECT_EQ(QFileInfo(copies[1]).fileName().size(), 36) << "no extension stays none";
    EXPECT_TRUE(QFile::exists(copies[1]));
    EXPECT_TRUE(OfflineImageStore::folderFor("abc").endsWith("offline-images/YWJj"));
    EXPECT_NE(OfflineImageStore::folderFor("abc"), OfflineImageStore::folderFor("abcd"));
}

TEST_F(OfflineImageStoreTest, AFailedCopyLeavesNothingBehind) {
    // The first file can be copied and the second does not exist, so the copy already made has to
    // be taken back.
    EXPECT_ANY_THROW(await(OfflineImageStore::retain("abc", {picked("a.png"), pickedDir.filePath("missing.png")})));
    EXPECT_TRUE(QDir(OfflineImageStore::folderFor("abc")).entryList(QDir::Files).isEmpty());
}

TEST_F(OfflineImageStoreTest, RemoveDeletesOnlyInsideTheUsersOwnFolder) {
    const QString mine = await(OfflineImageStore::retain("abc", {picked("a.png")})).front();
    const QString theirs = await(OfflineImageStore::retain("abcd", {picked("b.png")})).front();
    const QString outside = picked("c.png");
    const QString folder = OfflineImageStore::folderFor("abc");
    // "YWJj" (user "abc") is a prefix of "YWJjZA==" (user "abcd"): only whole components count.
    ASSERT_TRUE(OfflineImageStore::folderFor("abcd").startsWith(folder));
    // As text this starts with the user's own folder, yet as a path it leads into the other
    // user's: "YWJj" followed by "ZA==".
    const QString sibling = folder + "ZA==/" + QFileInfo(theirs).fileName();
    const QString escaping = folder + "/../" + QFileInfo(OfflineImageStore::folderFor("abcd")).fileName() + "/" +
                             QFileInfo(theirs).fileName();
    ASSERT_EQ(QFileInfo(sibling).absoluteFilePath(), QFileInfo(theirs).absoluteFilePath());

    await(
        OfflineImageStore::remove("abc", {theirs, sibling, escaping, outside, folder, folder + "/..", folder + "/."}));
    EXPECT_TRUE(QFile::exists(theirs));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QDir(folder).exists());

    // The path is resolved before it is judged, so a detour through a missing sub folder still
    // counts as inside; a file already gone is no error.
    await(OfflineImageStore::remove("abc", {folder + "/sub/../" + QFileInfo(mine).fileName(), folder + "/gone.png"}));
    EXPECT_FALSE(QFile::exists(mine));
}

TEST_F(OfflineImageStoreTest, CleanReleasedDeletesCopiesNoDraftUsesAnyMore) {
    const QStringList copies = await(OfflineImageStore::retain("u1", {picked("a.png"), picked("b.png")}));
    queueAction("a1", {}, copies);
    queueAction("a2", {}, {copies[0]});
    await(queue->acknowledge({"a1"}, {}));
    ASSERT_TRUE(document(localImageCleanupCollection, copies[0]));

    await(OfflineImageStore::cleanReleased(queue));
    EXPECT_TRUE(QFile::exists(copies[0])) << "a queued draft lists it again";
    // The cleanup document stays as long as the file is held back, so that a later pass can finish
    // the job, as the second one below does.
    EXPECT_TRUE(document(localImageCleanupCollection, copies[0]));
    EXPECT_FALSE(QFile::exists(copies[1]));
    EXPECT_EQ(document(localImageCleanupCollection, copies[1]), std::nullopt);

    await(queue->deleteDraft("a2"));
    await(OfflineImageStore::cleanReleased(queue));
    EXPECT_FALSE(QFile::exists(copies[0]));
    EXPECT_EQ(document(localImageCleanupCollection, copies[0]), std::nullopt);
}

}  // namespace
}  // namespace verdane
