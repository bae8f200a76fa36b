/*
 * Runs the update service's download, cache pruning and install against a local scripted server
 * and a real cache directory. The fixture reads the manifest once and keeps its artifact; each
 * test then prepares cache files or scripted answers, calls download() and compares the returned
 * path or failure code with the recorded Range headers and the files left on disk. A script must
 * be set before the download that is to use it, and resetting the service is followed by
 * publishing the release again.
 */
#include "core/platform/file_lock.h"
#include "features/updates/domain/update_failure.h"
#include "tests/features/updates/update_chain_fixture.h"
#include "tests/support/async.h"

#include <QCryptographicHash>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace verdane {
namespace {

using test::await;
using test::generatedBytes;

// The Content-Range headers below spell this size out as 299999 and 300000, so they must change
// together with it.
constexpr qint64 kSize = 300'000;

class DownloadTest : public test::UpdateChainTest {
protected:
    void SetUp() override {
        UpdateChainTest::SetUp();
        publish(Json::array({test::windowsRelease(kSize)}));
        updates_ = makeService();
        const UpdateManifest manifest = await(updates_->manifest(std::make_shared<UpdateCancellation>()));
        artifact_ = manifest.artifacts.front();
        // Leaves the manifest read out of the record, so the tests count requests from a fresh
        // start.
        service().reset();
        publish(Json::array({test::windowsRelease(kSize)}));
    }

    QString target() const { return cacheDirectory() + QLatin1Char('/') + artifact_.cacheName(); }
    QString partial() const { return target() + QStringLiteral(".part"); }
    QString path() const { return artifact_.url.path(); }
    void writePartial(const QByteArray& bytes) const {
        QDir().mkpath(cacheDirectory());
        QFile file(partial());
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The installer's path, or the failure's code.
    QString download(std::shared_ptr<UpdateCancellation> cancellation = std::make_shared<UpdateCancellation>()) {
        try {
            return await(updates_->download(artifact_, cancellation, [this](qint64 received, qint64 total) {
                // Entries pile up over all downloads of a test, so a test that examines a later
                // download clears the list first.
                progress_.push_back({received, total});
            }));
        } catch (const UpdateFailure& failure) {
            return failure.code();
        }
    }
    // One entry for each download request, in order. A request without a Range header gives an
    // empty string, which is how a start from byte 0 shows up in the expectations.
    QStringList ranges() const {
        QStringList found;
        for (const test::RecordedRequest& request : downloads()) {
            found.append(QString::fromLatin1(request.header("range")));
        }
        return found;
    }
    static QByteArray hashOf(const QString& file) {
        QFile input(file);
        input.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(input.readAll(), QCryptographicHash::Sha256).toHex();
    }

    std::shared_ptr<UpdateService> updates_;
    UpdateArtifact artifact_;
    std::vector<std::pair<qint64, qint64>> progress_;
};

TEST_F(DownloadTest, AFreshDownloadIsStreamedToThePartialFileProvedAndMovedIntoPlace) {
    EXPECT_EQ(download(), target());
    EXPECT_EQ(hashOf(target()), artifact_.sha256.toLatin1());
    EXPECT_FALSE(QFileInfo::exists(partial()));
    EXPECT_EQ(ranges(), QStringList{QString()});
    ASSERT_GE(progress_.size(), 2u);
    EXPECT_EQ(progress_.front(), std::make_pair(qint64(0), kSize));
    EXPECT_EQ(progress_.back(), std::make_pair(kSize, kSize));
    // The total is the same in each pair, so sorted pairs mean that the received count never goes
    // back.
    EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
    // Sizes, ranges and the hash all refer to the file's own bytes; a compressed body would not
    // match any of them.
    EXPECT_EQ(downloads().front().header("accept-encoding"), QByteArray("identity"));

    // The proved installer is there: no second request.
    progress_.clear();
    EXPECT_EQ(download(), target());
    EXPECT_EQ(downloads().size(), 1);
    // The finished installer is reported by a single callback that is already at the full size.
    EXPECT_EQ(progress_, (std::vector<std::pair<qint64, qint64>>{{kSize, kSize}}));
}

TEST_F(DownloadTest, APartialFileResumesFromItsLengthWithAnExactRange) {
    writePartial(generatedBytes(0, 1234));
    EXPECT_EQ(download(), target());
    // The file holds bytes 0 to 1233, so the first missing byte has offset 1234. Progress starts
    // at that number too, not at 0.
    EXPECT_EQ(ranges(), QStringList{QStringLiteral("bytes=1234-")});
    EXPECT_EQ(progress_.front(), std::make_pair(qint64(1234), kSize));
    EXPECT_EQ(hashOf(target()), artifact_.sha256.toLatin1());
}

TEST_F(DownloadTest, ACompleteCorrectPartialFileBecomesTheInstallerWithoutARequest) {
    // With all 300,000 bytes present there is no range left to ask for; the hash alone decides
    // whether the file is moved into place.
    writePartial(generatedBytes(0, kSize));
    EXPECT_EQ(download(), target());
    EXPECT_TRUE(downloads().isEmpty());
}

TEST_F(DownloadTest, APartialFileLongerThanTheInstallerIsRewrittenFromTheStart) {
    // Ten bytes too many cannot be the start of this installer, so the request goes out without a
    // range and the old content is replaced.
    writePartial(generatedBytes(0, kSize + 10));
    EXPECT_EQ(download(), target());
    EXPECT_EQ(ranges(), QStringList{QString()});
    EXPECT_EQ(QFileInfo(target()).size(), kSize);
}

TEST_F(DownloadTest, AServerThatIgnoresTheRangeRewritesThePartialFile) {
    writePartial(generatedBytes(0, 5000));
    // The answer carries all 300,000 bytes although only those from 5000 on were asked for.
    // Appending them would give 305,000 bytes, so the file has to be rewritten from its start.
    service().script({.path = path(), .times = 1, .body = generatedBytes(0, kSize)});
    EXPECT_EQ(download(), target());
    EXPECT_EQ(ranges(), QStringList{QStringLiteral("bytes=5000-")});
    EXPECT_EQ(hashOf(target()), artifact_.sha256.toLatin1());
}

TEST_F(DownloadTest, AWrongContentRangeRestartsOnceFromTheFirstByte) {
    writePartial(generatedBytes(0, 5000));
    // The answer starts at 4999 where 5000 was asked for. Appended, it would repeat one byte, so
    // it is dropped and a second request without a range fetches the whole file.
    service().script({.path = path(),
                      .times = 1,
                      .status = 206,
                      .headers = {{"Content-Range", "bytes 4999-299999/300000"}},
                      .body = generatedBytes(4999, kSize - 4999)});
    EXPECT_EQ(download(), target());
    EXPECT_EQ(ranges(), (QStringList{QStringLiteral("bytes=5000-"), QString()}));
}

TEST_F(DownloadTest, ARefusedResumeRestartsOnceAndASecondRefusalFails) {
    writePartial(generatedBytes(0, 5000));
    // Status 416 refuses the range itself. The partial file is given up and the second request
    // asks for everything.
    service().script({.path = path(), .times = 1, .status = 416, .body = QByteArray()});
    EXPECT_EQ(download(), target());
    EXPECT_EQ(ranges(), (QStringList{QStringLiteral("bytes=5000-"), QString()}));

    // After the restart from byte 0 the body fails its hash: no partial file remains.
    QFile::remove(target());
    service().reset();
    publish(Json::array({test::windowsRelease(kSize)}));
    writePartial(generatedBytes(0, 5000));
    QByteArray altered = generatedBytes(0, kSize);
    altered[1000] = 'Z';
    // This 206 claims to start at byte 0 instead of 5000, which forces the restart. The next
    // script then answers that restart with the altered body, so the download ends with the hash
    // failure and not with another attempt.
    service().script({.path = path(),
                      .times = 1,
                      .status = 206,
                      .headers = {{"Content-Range", "bytes 0-299999/300000"}},
                      .body = generatedBytes(5000, kSize - 5000)});
    service().script({.path = path(), .times = 1, .body = altered});
    EXPECT_EQ(download(), updateCode::hashMismatch);
    EXPECT_FALSE(QFileInfo::exists(partial()));
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(DownloadTest, ABodyOneByteShortIsResumedThreeTimesInAllThenIsASizeMismatch) {
    // A chunked body announces no length, so the missing byte is noticed only when the body ends
    // at 299,999 of 300,000 bytes.
    service().script({.path = path(), .times = 1, .body = generatedBytes(0, kSize - 1), .chunked = true});
    // Both resumes ask for the one missing byte, offset 299999, and get an empty body although the
    // header promises it.
    service().script({.path = path(),
                      .times = 2,
                      .status = 206,
                      .headers = {{"Content-Range", "bytes 299999-299999/300000"}},
                      .body = QByteArray(),
                      .chunked = true});
    EXPECT_EQ(download(), updateCode::sizeMismatch);
    EXPECT_EQ(ranges(), (QStringList{QString(), QStringLiteral("bytes=299999-"), QStringLiteral("bytes=299999-")}));
    // 250 ms before the second attempt and 500 ms before the third; after the last failure there
    // is no further wait.
    EXPECT_EQ(retryDelays_, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(250),
                                                                      std::chrono::milliseconds(500)}));
    EXPECT_EQ(QFileInfo(partial()).size(), kSize - 1) << "the partial file is kept for the next download";
}

TEST_F(DownloadTest, AWrongLengthOrAnUnexpectedStatusFailsWithoutRetrying) {
    struct Case {
        const char* name;
        test::Script script;
        QString code;
    };
    const Case cases[] = {
        {"a body longer than the installer", {.path = path(), .times = 1, .body = generatedBytes(0, kSize + 1)},
         updateCode::sizeMismatch},
        {"a length that is not the installer's",
         {.path = path(), .times = 1, .body = generatedBytes(0, 10)}, updateCode::sizeMismatch},
        {"not found", {.path = path(), .times = 1, .status = 404, .body = QByteArray()}, updateCode::httpFailed},
        {"a redirect", {.path = path(), .times = 1, .status = 302, .headers = {{"Location", "/x"}}, .body = QByteArray()},
         updateCode::httpFailed},
    };
    for (const Case& c : cases) {
        // Clears the previous case's script and requests, so that the count of one below belongs
        // to this case alone.
        service().reset();
        publish(Json::array({test::windowsRelease(kSize)}));
        service().script(c.script);
        EXPECT_EQ(download(), c.code) << c.name;
        // Exactly one request shows that these failures are final, unlike the short body that is
        // resumed.
        EXPECT_EQ(downloads().size(), 1) << c.name;
    }
}

TEST_F(DownloadTest, AnAlteredInstallerFailsItsHashAndLeavesNoPartialFile) {
    QByteArray altered = generatedBytes(0, kSize);
    // The length stays right, so only the hash can reveal the change.
    altered[kSize / 2] = 'Z';
    service().script({.path = path(), .times = 1, .body = altered});
    EXPECT_EQ(download(), updateCode::hashMismatch);
    EXPECT_FALSE(QFileInfo::exists(partial()));
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(DownloadTest, ALinkedCacheOrCacheFileIsRefusedBeforeAnyRequest) {
    QTemporaryDir elsewhere;
    // Creates only the parent directory; the cache's own name must stay free for the link.
    QDir().mkpath(QFileInfo(cacheDirectory()).path());
    ASSERT_TRUE(QFile::link(elsewhere.path(), cacheDirectory()));
    EXPECT_EQ(download(), updateCode::cacheInvalid);
    EXPECT_TRUE(downloads().isEmpty());
    // Removes the link itself, not the directory it points to.
    QFile::remove(cacheDirectory());

    for (const QString& linked : {target(), partial(), cacheDirectory() + QStringLiteral("/download.lock")}) {
        QDir().mkpath(cacheDirectory());
        // The link points to a file that does not exist. Anything written through it would create
        // "x", which the last check of this test rules out.
        ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("x")), linked));
        EXPECT_EQ(download(), updateCode::cacheInvalid) << linked.toStdString();
        QFile::remove(linked);
    }
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("x"))));
}

TEST_F(DownloadTest, OnlyAHeldLockIsBusyOtherLockFailuresPassOn) {
    QDir().mkpath(cacheDirectory());
    // Held by this same process: the lock also excludes a second holder within one process, so no
    // child is needed here.
    std::optional<FileLock> held = FileLock::tryAcquire(cacheDirectory() + QStringLiteral("/download.lock"));
    ASSERT_TRUE(held);
    EXPECT_EQ(download(), updateCode::busy);
    // Destroying the lock object releases the lock, so the next failure cannot come from it.
    held.reset();

    // A lock file that cannot be opened is a storage failure, not "busy".
    const QString lock = cacheDirectory() + QStringLiteral("/download.lock");
    QFile::remove(lock);
    // A directory under the lock's name cannot be opened as a lock file, whatever the user's
    // permissions are.
    ASSERT_TRUE(QDir().mkdir(lock));
    // Awaited directly because download() turns only UpdateFailure into a code, and this error has
    // another type.
    EXPECT_THROW(await(updates_->download(artifact_, std::make_shared<UpdateCancellation>(), [](qint64, qint64) {})),
                 FileLockError);
    QDir().rmdir(lock);
    EXPECT_EQ(download(), target());
}

TEST_F(DownloadTest, CancellingKeepsThePartialFileAndTheNextDownloadResumes) {
    service().script({.path = path(), .times = 1, .body = generatedBytes(0, kSize), .stallAfterBytes = 100000,
                      .stallMs = 20000});
    auto cancellation = std::make_shared<UpdateCancellation>();
    qint64 seen = 0;
    auto running = updates_->download(artifact_, cancellation, [&](qint64 received, qint64) {
        seen = received;
        if (received >= 100000) {
            // Cancelled from inside the progress callback, while the server stalls and the rest of
            // the body is still outstanding.
            cancellation->cancel();
        }
    });
    try {
        await(std::move(running));
        ADD_FAILURE() << "a cancelled download finished";
    } catch (const UpdateFailure& failure) {
        EXPECT_EQ(failure.code(), updateCode::cancelled);
    }
    // Each byte reported before the cancel must have reached the file, otherwise the next range
    // would not start at the reported count.
    EXPECT_EQ(QFileInfo(partial()).size(), seen);
    EXPECT_EQ(download(), target());
    // Built from the last reported count, not from 100000, because the callback only guarantees
    // that at least that many bytes had arrived.
    EXPECT_EQ(ranges().last(), QStringLiteral("bytes=%1-").arg(seen));
}

TEST_F(DownloadTest, PruningRemovesOnlyOldInstallersOfOtherArtifacts) {
    QDir().mkpath(cacheDirectory());
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-15);
    const QString other = QString(64, QLatin1Char('b'));
    struct Entry {
        QString name;
        bool old;
        bool kept;
    };
    // Only the first two rows go: old files with a 64-character lowercase name ending in .exe or
    // .apk.part that belong to another artifact. The kept rows each break one condition: another
    // extension, a recent time, the current artifact's name, a name of another form, or capital
    // letters.
    const QList<Entry> entries{
        {other + QStringLiteral(".exe"), true, false},
        {other + QStringLiteral(".apk.part"), true, false},
        {other + QStringLiteral(".dmg"), true, true},
        {QString(64, QLatin1Char('c')) + QStringLiteral(".exe"), false, true},
        {artifact_.cacheName() + QStringLiteral(".part"), true, true},
        {QStringLiteral("download.lock"), true, true},
        {QStringLiteral("notes.txt"), true, true},
        {QString(64, QLatin1Char('B')) + QStringLiteral(".exe"), true, true},
    };
    for (const Entry& entry : entries) {
        QFile file(cacheDirectory() + QLatin1Char('/') + entry.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The byte must be written before the time is set; a write left for the closing of the
        // file would make it look new again.
        file.flush();
        if (entry.old) {
            file.setFileTime(old, QFileDevice::FileModificationTime);
        }
    }
    updates_->pruneCache(cacheDirectory(), artifact_.cacheName());
    for (const Entry& entry : entries) {
        EXPECT_EQ(QFileInfo::exists(cacheDirectory() + QLatin1Char('/') + entry.name), entry.kept)
            << entry.name.toStdString();
    }
}

TEST_F(DownloadTest, InstallingProvesTheIdentityAndTheFileThenTheRunnerRefuses) {
    ASSERT_EQ(download(), target());
    // Gives the code of a failure raised by the service's own checks, or "runner: " and a code
    // when the call got past them and the platform side refused. The prefix thus shows how far an
    // install came.
    const auto install = [this](UpdateArtifact artifact, qint64 minimumBuild = 0, QString file = {}) -> QString {
        try {
            return await(updates_->install(file.isEmpty() ? target() : file, artifact, QStringLiteral("en"), minimumBuild));
        } catch (const UpdateFailure& failure) {
            return failure.code();
        } catch (const PlatformException& refusal) {
            return QStringLiteral("runner: ") + refusal.code();
        }
    };
    EXPECT_EQ(install(artifact_), QStringLiteral("runner: UPDATE_BUILD_UNSUPPORTED"));
    UpdateArtifact same = artifact_;
    same.build = 1;  // the running build
    EXPECT_EQ(install(same), updateCode::identityMismatch);
    // The artifact has build 2, which is newer than the running build 1 but below the demanded 3.
    EXPECT_EQ(install(artifact_, 3), updateCode::identityMismatch);
    UpdateArtifact arm = artifact_;
    // Picks the architecture this machine does not have, so the mismatch holds on x64 and on arm64
    // hosts alike.
    arm.architecture = QSysInfo::currentCpuArchitecture() == QLatin1String("arm64") ? QStringLiteral("x64")
                                                                                      : QStringLiteral("arm64");
    EXPECT_EQ(install(arm), updateCode::identityMismatch);
    UpdateArtifact mac = artifact_;
    mac.platform = QStringLiteral("MACOS");
    EXPECT_EQ(install(mac), updateCode::identityMismatch);

    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites one byte in place. The size stays the same, so the refusal has to come from
    // hashing the file again at install time.
    file.seek(10);
    file.write("Z");
    file.close();
    EXPECT_EQ(install(artifact_), updateCode::hashMismatch);

    // The file is still altered, yet the answer is now the identity mismatch: identity is checked
    // before the file is hashed, and the channel is looked up anew for each install.
    useChannel(QStringLiteral("development"));
    EXPECT_EQ(install(artifact_), updateCode::identityMismatch);
}

}  // namespace
}  // namespace verdane
