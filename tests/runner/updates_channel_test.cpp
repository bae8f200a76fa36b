/*
 * Calls the updates channel through a messenger, as a client would, and checks what it reports
 * about the host and how it refuses an install. Settings come from environment variables that are
 * read again on each call, with the home folder pointing at a temporary directory. The install
 * test starts from a file whose size, hash and place all agree, then spoils one thing per case and
 * compares the error codes.
 */
#include "runner/updates_channel.h"

#include "app_version.h"
#include "features/updates/infrastructure/update_native.h"
#include "tests/support/async.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class UpdatesChannelTest : public ::testing::Test {
protected:
    // Must be set before the first call, since the handler takes its settings from the environment
    // when it is built.
    void SetUp() override { qputenv("VERDANE_HOME", home_.path().toUtf8()); }
    void TearDown() override {
        // The environment belongs to the whole process, so values left behind would leak into
        // later tests.
        qunsetenv("VERDANE_HOME");
        qunsetenv("VERDANE_UPDATE_CHANNEL");
    }

    // Builds a fresh messenger and handler each time, so a variable changed between two calls
    // takes effect on the second. An error from the handler comes out of await as an exception.
    QVariant call(const QString& method, QVariant arguments = {}) {
        auto messenger = std::make_shared<PlatformMessenger>();
        messenger->setMethodCallHandler(kUpdatesChannel, updatesChannelHandler(UpdatesChannelSettings::fromEnvironment()));
        return await(PlatformChannel(messenger, kUpdatesChannel).invokeMethod(method, std::move(arguments)));
    }
    // Turns the outcome into a string to compare: the error code, or "installed" when nothing was
    // thrown. Exceptions of other types pass through and fail the test.
    QString refusal(const QVariantMap& arguments) {
        try {
            call(QStringLiteral("install"), arguments);
            return QStringLiteral("installed");
        } catch (const PlatformException& refused) {
            return refused.code();
        }
    }
    QString cache() const { return home_.path() + QStringLiteral("/cache/updates"); }
    // Writes the bytes to a file named after their own SHA-256 and returns matching install
    // arguments. With the default bytes, the name, hash and size are the same in every folder, so
    // only the location differs between cases.
    QVariantMap installerIn(const QString& folder, const QByteArray& bytes = QByteArray(5000, 'v')) {
        QDir().mkpath(folder);
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(sha) + QStringLiteral(".exe");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return {{QStringLiteral("path"), path},       {QStringLiteral("sha256"), QString::fromLatin1(sha)},
                {QStringLiteral("size"), bytes.size()}, {QStringLiteral("build"), 2},
                {QStringLiteral("packageName"), kUpdatePackageName}, {QStringLiteral("language"), QStringLiteral("en")}};
    }

    QTemporaryDir home_;
};

TEST_F(UpdatesChannelTest, TheHostIsThisWindowsBuildOfItsConfiguredChannel) {
    const UpdateHost host = UpdateHost::fromJson(call(QStringLiteral("host")).toMap());
    EXPECT_EQ(host.platform, QStringLiteral("WINDOWS"));
    EXPECT_EQ(host.packageName, kUpdatePackageName);
    EXPECT_EQ(host.version, QString::fromLatin1(kAppVersion));
    EXPECT_EQ(host.build, kAppBuildNumber);
    EXPECT_EQ(host.channel, QStringLiteral("development"));
    EXPECT_GT(host.systemVersion, 0);
    EXPECT_TRUE(host.architecture == QLatin1String("x64") || host.architecture == QLatin1String("arm64"));
    // Takes effect on the next call without a restart, as each call reads the environment anew.
    qputenv("VERDANE_UPDATE_CHANNEL", "website");
    EXPECT_TRUE(UpdateHost::fromJson(call(QStringLiteral("host")).toMap()).websiteBuild());
    EXPECT_EQ(call(QStringLiteral("cacheDirectory")).toString(), cache());
}

TEST_F(UpdatesChannelTest, InstallProvesTheFileAgainThenRefusesForNoInstallerRunsHere) {
    const QVariantMap good = installerIn(cache());
    // The intact file gets a code that none of the cases below expect, so each of those codes
    // points to its own check.
    EXPECT_EQ(refusal(good), QStringLiteral("UPDATE_BUILD_UNSUPPORTED"));

    struct Case {
        const char* name;
        QVariantMap arguments;
        const char* code;
    };
    QVariantMap wrongSize = good;
    wrongSize[QStringLiteral("size")] = 4999;
    QVariantMap wrongHash = good;
    // Keeps the 64 digits of a SHA-256 in hex, so the mismatch is in the value and not the length.
    wrongHash[QStringLiteral("sha256")] = QString(64, QLatin1Char('0'));
    QVariantMap missing = good;
    missing[QStringLiteral("path")] = cache() + QStringLiteral("/gone.exe");
    QVariantMap otherPackage = good;
    otherPackage[QStringLiteral("packageName")] = QStringLiteral("com.example");
    QTemporaryDir elsewhere;
    const QVariantMap outside = installerIn(elsewhere.path());
    QVariantMap nested = installerIn(cache() + QStringLiteral("/inner"));
    QVariantMap relative = good;
    relative[QStringLiteral("path")] = QStringLiteral("cache/updates/x.exe");
    QVariantMap linked = good;
    const QString link = cache() + QStringLiteral("/link.exe");
    // The link sits directly in the cache and its target has the expected bytes, so size and hash
    // would agree; only noticing the link can lead to this refusal.
    ASSERT_TRUE(QFile::link(outside.value(QStringLiteral("path")).toString(), link));
    linked[QStringLiteral("path")] = link;
    const Case cases[] = {
        {"another size", wrongSize, "UPDATE_HASH_MISMATCH"},
        {"another hash", wrongHash, "UPDATE_HASH_MISMATCH"},
        {"a missing file", missing, "UPDATE_INSTALLER_MISSING"},
        {"another package", otherPackage, "UPDATE_IDENTITY_MISMATCH"},
        {"a file outside the cache", outside, "UPDATE_SOURCE_REJECTED"},
        {"a file in a folder of the cache", nested, "UPDATE_SOURCE_REJECTED"},
        {"a relative path", relative, "UPDATE_SOURCE_REJECTED"},
        {"a link to a file outside", linked, "UPDATE_SOURCE_REJECTED"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.arguments), QString::fromLatin1(c.code)) << c.name;
    }
}

TEST_F(UpdatesChannelTest, TheMacUpdaterAndUnknownMethodsAreRefused) {
    try {
        call(QStringLiteral("checkForUpdates"), QVariantMap{});
        ADD_FAILURE() << "a macOS updater ran";
    } catch (const PlatformException& refused) {
        EXPECT_EQ(refused.code(), QStringLiteral("UPDATE_BUILD_UNSUPPORTED"));
    }
    // An unknown method ends in a different exception type from a refused one, so callers can tell
    // the two apart.
    EXPECT_THROW(call(QStringLiteral("launch")), MissingPluginException);
}

}  // namespace
}  // namespace verdane
