/*
 * Checks the permissions AppFolders gives the app's folders, both those it creates and those it
 * finds already there. The fixture points VERDANE_HOME at a temporary directory, so each test
 * works on its own tree, and a second directory stands for what lies outside it.
 */
#include "core/platform/app_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace verdane {
namespace {

unsigned modeOf(const QString& path) {
    // lstat reports on a link itself, not its target. The mask drops the file type and keeps the
    // permission bits; if the call fails, the zeroed struct gives mode 0.
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

void makeFile(const QString& path, unsigned mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"user_1_cached_user_profile\":\"13800000000\"}");
    file.close();
    // chmod sets the exact mode, whereas the mode a file is created with is cut by the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

class AppFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("VERDANE_HOME", home_.path().toUtf8()); }
    void TearDown() override { qunsetenv("VERDANE_HOME"); }
    QString at(const QString& relative) const { return QDir(home_.path()).filePath(relative); }
    QTemporaryDir home_;
    QTemporaryDir outside_;
};

TEST_F(AppFoldersTest, NewFoldersAreTheUsersAlone) {
    // Under umask 022 a plain mkdir gives 0755, so 0700 has to come from AppFolders. The umask
    // belongs to the whole process and is put back before the checks.
    const mode_t previous = ::umask(022);
    const QStringList folders = {AppFolders::documents(), AppFolders::applicationSupport(), AppFolders::cache(),
                                 AppFolders::temporary()};
    ::umask(previous);
    for (const QString& folder : folders) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    }
}

// What an earlier version left readable to everyone is closed at the first use.
TEST_F(AppFoldersTest, FilesAndFoldersAnEarlierVersionLeftOpenAreClosed) {
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("support/offline-images/a"))));
    for (const char* folder : {"support", "support/offline-images", "support/offline-images/a"}) {
        ASSERT_EQ(::chmod(QFile::encodeName(at(QString::fromLatin1(folder))).constData(), 0755), 0);
    }
    makeFile(at(QStringLiteral("support/shared_preferences.json")), 0644);
    makeFile(at(QStringLiteral("support/offline-images/a/runtime.so")), 0755);
    const QString target = QDir(outside_.path()).filePath(QStringLiteral("not-ours.txt"));
    makeFile(target, 0644);
    ASSERT_TRUE(QFile::link(target, at(QStringLiteral("support/link"))));

    // This call does the closing, so the tree must be complete before it.
    EXPECT_EQ(AppFolders::applicationSupport(), at(QStringLiteral("support")));

    // The owner's bits stay and the rest go: 0644 becomes 0600, and 0755 becomes 0700, so the
    // library stays executable.
    const struct {
        const char* path;
        unsigned mode;
    } expected[] = {
        {"support", 0700},
        {"support/offline-images", 0700},
        {"support/offline-images/a", 0700},
        {"support/shared_preferences.json", 0600},
        {"support/offline-images/a/runtime.so", 0700},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(modeOf(at(QString::fromLatin1(e.path))), e.mode) << e.path;
    }
    // chmod follows links, so closing support/link by its path would have turned this file's 0644
    // into 0600.
    EXPECT_EQ(modeOf(target), 0644u);  // a link is not followed out of the app's folder
}

}  // namespace
}  // namespace verdane
