// A download stopped dead (SIGKILL) in another process: while that process
// runs it holds the cache's lock, so this one is told "busy"; once it is
// gone, the next download here resumes from the partial file it left.
#include "features/updates/domain/update_failure.h"
#include "tests/features/updates/update_chain_fixture.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>

namespace verdane {
namespace {

using test::await;

// Set only in the environment of the second process, where it carries the base address of the
// parent's service. The child is this same test program, so a non-empty value is what tells the
// two apart.
const char* const kChildVariable = "VERDANE_UPDATE_DOWNLOAD_CHILD";
constexpr qint64 kKilledSize = 400'000;
// It must stay below kKilledSize: the child gets 150,000 of 400,000 bytes and is still inside its
// download when it is killed.
constexpr qint64 kKilledStallAt = 150'000;

// The child: reads the manifest of the service at the given address and
// downloads its installer, telling the parent how far it got.
[[noreturn]] void runDownloadChild(const QString& baseUrl) {
    auto messenger = std::make_shared<PlatformMessenger>();
    messenger->setMethodCallHandler(kUpdatesChannel, updatesChannelHandler(UpdatesChannelSettings{"website"}));
    // The child inherits the parent's environment, so the CA bundle's path leads it to the key
    // files in the same directory.
    const QDir certs = QFileInfo(qEnvironmentVariable("VERDANE_CA_BUNDLE")).dir();
    const auto read = [&certs](const char* name) {
        QFile file(certs.filePath(QString::fromLatin1(name)));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).trimmed();
    };
    const UpdateTrust trust(QUrl(baseUrl + QStringLiteral("/updates/latest.json")),
                            UpdateSigningKey{read("update-public-key.txt"), read("update-key-id.txt")});
    auto updates = std::make_shared<UpdateService>(std::make_shared<HttpsUpdateTransport>(trust),
                                                   std::make_shared<UpdateNative>(messenger), trust.verifier());
    const UpdateManifest manifest = await(updates->manifest(std::make_shared<UpdateCancellation>()));
    await(updates->download(manifest.artifacts.front(), std::make_shared<UpdateCancellation>(),
                            [](qint64 received, qint64) {
                                // A piped stdout is buffered in blocks, so without the flush the
                                // parent could wait for a line that still sits in the child's
                                // memory.
                                std::printf("received %lld\n", static_cast<long long>(received));
                                std::fflush(stdout);
                            }));
    // Ends the process without returning to GoogleTest; otherwise the child would go on to run the
    // tests itself.
    std::_Exit(0);
}

// GoogleTest sets up global environments before the first test. In the child SetUp never returns,
// in the parent the variable is empty and it does nothing.
class DownloadChildMode : public ::testing::Environment {
public:
    void SetUp() override {
        const QString base = qEnvironmentVariable(kChildVariable);
        if (!base.isEmpty()) {
            runDownloadChild(base);
        }
    }
};
// Registered during static initialization, so it is in place before the tests run. GoogleTest owns
// the object and deletes it.
const auto* const childMode = ::testing::AddGlobalTestEnvironment(new DownloadChildMode);

class DownloadCrashTest : public test::UpdateChainTest {};

TEST_F(DownloadCrashTest, AKilledDownloadHoldsTheLockWhileAliveAndIsResumedAfterwards) {
    publish(Json::array({test::windowsRelease(kKilledSize)}));
    const std::shared_ptr<UpdateService> updates = makeService();
    const UpdateArtifact artifact = await(updates->manifest(std::make_shared<UpdateCancellation>())).artifacts.front();
    // The script holds for one request, which the child uses up, so the later resume gets the
    // ordinary answer. The 60 s stall outlasts both 20 s waits below, which keeps the child alive
    // and in mid-download.
    service().script({.path = artifact.url.path(),
                      .times = 1,
                      .body = test::generatedBytes(0, kKilledSize),
                      .stallAfterBytes = kKilledStallAt,
                      .stallMs = 60000});

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), service().baseUrl());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            // Output is collected across polls because one read can end in the middle of a line.
            output += child.readAllStandardOutput();
            return output.contains("received " + QByteArray::number(kKilledStallAt) + "\n");
        },
        20000))
        << output.toStdString();
    // Progress counts bytes handed to the writer; the writes themselves land a moment later.
    const QString partial = cacheDirectory() + QLatin1Char('/') + artifact.cacheName() + QStringLiteral(".part");
    // A new QFileInfo for each poll, since one object caches the size it read first.
    ASSERT_TRUE(test::spinUntil([&] { return QFileInfo(partial).size() == kKilledStallAt; }, 20000))
        << QFileInfo(partial).size();

    const auto download = [&]() -> QString {
        try {
            return await(updates->download(artifact, std::make_shared<UpdateCancellation>(), [](qint64, qint64) {}));
        } catch (const UpdateFailure& failure) {
            return failure.code();
        }
    };
    EXPECT_EQ(download(), updateCode::busy);

    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    // Read only after the child has ended, when nothing can change the file. The exact range
    // expected below is built from this size.
    const qint64 left = QFileInfo(partial).size();
    ASSERT_GT(left, 0) << "the killed download left nothing to resume";
    ASSERT_LE(left, kKilledStallAt);

    const QString finished = download();
    EXPECT_EQ(finished, cacheDirectory() + QLatin1Char('/') + artifact.cacheName());
    const QList<test::RecordedRequest> requests = downloads();
    // One request from the child and one from the resume; the attempt that ended as busy sent
    // none. With 150,000 bytes left behind, the second asks for "bytes=150000-".
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.back().header("range"), QByteArray("bytes=") + QByteArray::number(left) + "-");
    EXPECT_TRUE(await(UpdateService::verified(finished, artifact)));
}

}  // namespace
}  // namespace verdane
