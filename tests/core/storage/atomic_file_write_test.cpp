/*
 * Checks that writeFileAtomically either puts the new bytes in place or reports a failure and
 * leaves what was there before. The full-disk tests mount a small tmpfs, fill it, try a write and
 * free the space again before judging the result. The other tests use an ordinary temporary folder
 * and cover file modes and a missing parent folder. An empty optional means success; a set one
 * carries the failure text.
 */
#include "core/storage/atomic_file_write.h"

#include "tests/core/storage/full_filesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::FullFilesystem;

// A file that cannot be opened also reads as empty, so compare the result with non-empty bytes.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writePlain(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_* returns from this helper only; the calling test carries on after a failure here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// On a full disk a payload smaller than Qt's write buffer meets the disk only
// at commit; larger ones fail in write itself. Each way the old file stays
// whole and no temporary file is left; with room enough the new one is in place.
TEST(AtomicFileWrite, OnARealFullDiskEveryFailingStepKeepsTheOldFile) {
    struct Case {
        qint64 freeBytes;
        qsizetype payload;
        bool written;
    };
    // Room comes in pages of 4096 bytes: 5000 bytes need two, so they fail with 4096 free and fit
    // in 12288; 20000 bytes need five and fit in the six pages of 24576.
    const Case cases[] = {
        {0, 100, false},       {0, 5000, false},       {0, 20000, false},   {0, 200000, false},
        {4096, 5000, false},   {4096, 20000, false},   {8192, 100, true},   {12288, 5000, true},
        {24576, 20000, true},
    };
    FullFilesystem disk;
    SKIP_WITHOUT_FULL_FILESYSTEM(disk);
    const QString path = disk.filePath(QStringLiteral("shared_preferences.json"));
    const QByteArray old = QByteArray("{\"old\":\"") + QByteArray(3000, 'o') + "\"}";
    for (const Case& c : cases) {
        disk.release();
        // Each round puts the old content back, since a successful case leaves the new bytes
        // behind.
        ASSERT_EQ(writeFileAtomically(path, old), std::nullopt);
        disk.fill(c.freeBytes);
        const QByteArray next(c.payload, 'n');
        const std::optional<QString> failure = writeFileAtomically(path, next);
        // The filler is a dot file in the same folder and the listing below includes hidden files,
        // so it has to be gone by then.
        disk.release();
        EXPECT_EQ(!failure, c.written) << c.payload << " bytes with " << c.freeBytes << " free";
        EXPECT_EQ(readAll(path), c.written ? next : old) << c.payload << " bytes with " << c.freeBytes << " free";
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("shared_preferences.json")})
            << "leftovers after " << c.payload << " bytes with " << c.freeBytes << " free";
    }
}

TEST(AtomicFileWrite, FailureNamesTheCauseAndLeavesNoFileWhereNoneWas) {
    FullFilesystem disk;
    SKIP_WITHOUT_FULL_FILESYSTEM(disk);
    disk.fill();
    const QString path = disk.filePath(QStringLiteral("new.json"));
    const std::optional<QString> failure = writeFileAtomically(path, "{}");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("No space left on device"))) << failure->toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AtomicFileWrite, TheAppsOwnFilesAreOwnerOnlyAndAChosenFileKeepsItsMode) {
    QTemporaryDir dir;
    const QString own = QDir(dir.path()).filePath(QStringLiteral("own.json"));
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("chosen.txt"));
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const QString& path : {own, chosen}) {
        writePlain(path, "old");
        ASSERT_TRUE(QFile::setPermissions(path, everyone));
    }
    // Both files start as 0644. The default access narrows an existing file to 0600, while
    // asCreated carries the old mode over to the new content.
    ASSERT_EQ(writeFileAtomically(own, "new"), std::nullopt);
    ASSERT_EQ(writeFileAtomically(chosen, "new", FileAccess::asCreated), std::nullopt);
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // QFile::permissions also reports flags for the current user; the mask keeps just the bits
    // that the expected values are built from.
    const auto modeBits = ownerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(own) & modeBits, ownerOnly);
    EXPECT_EQ(QFile::permissions(chosen) & modeBits, everyone);
    EXPECT_EQ(readAll(own), "new");

    const QString fresh = QDir(dir.path()).filePath(QStringLiteral("fresh.json"));
    ASSERT_EQ(writeFileAtomically(fresh, "{}"), std::nullopt);
    EXPECT_EQ(QFile::permissions(fresh) & modeBits, ownerOnly);
}

TEST(AtomicFileWrite, AMissingFolderFailsTheWrite) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("absent/file.json"));
    EXPECT_TRUE(writeFileAtomically(path, "{}"));
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace verdane
