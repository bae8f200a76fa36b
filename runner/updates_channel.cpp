/*
 * Answers the method calls of the updates channel. The handler picks the work by method name: host
 * and cacheDirectory get a ready value through answer(), while install() is a coroutine that
 * checks the file step by step and ends in a refusal. cacheDirectory() serves both the app's
 * question and the check in install(), so the two agree on the folder. Refusals leave as
 * exceptions that carry an update code.
 */
#include "runner/updates_channel.h"

#include "app_version.h"
#include "core/file/features_channel.h"
#include "core/platform/app_folders.h"
#include "features/updates/domain/update_failure.h"
#include "features/updates/domain/update_host.h"
#include "features/updates/infrastructure/update_native.h"
#include "features/updates/infrastructure/update_service.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace verdane {
namespace {

QString architecture() {
    const QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QLatin1String("x86_64")) {
        return QStringLiteral("x64");
    }
    return cpu;
}

// The kernel's version as one number: 6.1.0 is 60100.
qint64 systemVersion() {
    // A version such as 5.15.0-91-generic matches at its start and gives 5 * 10000 + 15 * 100 + 0
    // = 51500. A missing third part counts as 0, so 6.8 gives 60800.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
    // A version that does not match gives 1, the same lowest value that max() keeps below.
    if (!match.hasMatch()) {
        return 1;
    }
    return std::max<qint64>(1, match.captured(1).toLongLong() * 10000 + match.captured(2).toLongLong() * 100 +
                                   match.captured(3).toLongLong());
}

QString cacheDirectory() { return AppFolders::cache() + QStringLiteral("/updates"); }

QVariant hostMap(const UpdatesChannelSettings& settings) {
    return UpdateHost{
        .platform = QStringLiteral("WINDOWS"),
        .architecture = architecture(),
        .packageName = kUpdatePackageName,
        .version = QString::fromLatin1(kAppVersion),
        .channel = settings.channel,
        .build = kAppBuildNumber,
        .systemVersion = systemVersion(),
    }
        .toJson();
}

// The noreturn matters to install(), which ends in this call with no co_return after it.
[[noreturn]] void refuse(const QString& code, const QString& message) { throw PlatformException(code, message); }

// Proves the installer the app hands over, as the app did just before: a
// file (not a link) directly inside the cache directory, with the size and
// SHA-256 of the artifact. Then refuses, since no installer runs here.
QCoro::Task<QVariant> install(QVariant arguments) {
    const QVariantMap map = arguments.toMap();
    const QString path = map.value(QStringLiteral("path")).toString();
    const QString sha256 = map.value(QStringLiteral("sha256")).toString();
    const qint64 size = map.value(QStringLiteral("size")).toLongLong();
    if (map.value(QStringLiteral("packageName")).toString() != kUpdatePackageName) {
        refuse(updateCode::identityMismatch, QStringLiteral("The installer is for another package"));
    }
    const QFileInfo file(path);
    const QFileInfo cache(cacheDirectory());
    // cleanPath() resolves dots before the comparison. For a cache of /c/updates, the folder of
    // /c/updates/a matches, while /c/updates/b/a and /c/updates/../a are refused because their
    // folders are /c/updates/b and /c.
    if (cache.isSymLink() || file.isSymLink() || !file.isAbsolute() ||
        QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(cache.absoluteFilePath())) {
        refuse(updateCode::sourceRejected, QStringLiteral("The installer is not a file of the update cache"));
    }
    // Tested after the folder check, so a path outside the cache gets the same answer whether or
    // not it exists.
    if (!file.exists()) {
        refuse(updateCode::installerMissing, QStringLiteral("The installer is missing"));
    }
    UpdateArtifact expected;
    expected.size = size;
    expected.sha256 = sha256;
    // expected lives in the coroutine's frame and so stays valid while the check is awaited.
    auto proving = UpdateService::verified(path, expected);
    const bool proved = co_await std::move(proving);
    if (!proved) {
        refuse(updateCode::hashMismatch, QStringLiteral("The installer's size or SHA-256 differs"));
    }
    refuse(updateCode::buildUnsupported, QStringLiteral("This system has no installer to start"));
}

// Wraps a value that is already known in a task, so the plain answers have the same type as
// install().
QCoro::Task<QVariant> answer(QVariant value) { co_return value; }

}  // namespace

UpdatesChannelSettings UpdatesChannelSettings::fromEnvironment() {
    UpdatesChannelSettings settings;
    // A value of only blanks is trimmed to nothing and keeps the default; other text is taken as
    // it is.
    const QString channel = qEnvironmentVariable("VERDANE_UPDATE_CHANNEL").trimmed();
    if (!channel.isEmpty()) {
        settings.channel = channel;
    }
    return settings;
}

PlatformMessenger::Handler updatesChannelHandler(UpdatesChannelSettings settings) {
    // The lambda is no coroutine itself: the refusal made here and the unknown-method error are
    // thrown during the call, while those of install() come out when its task is awaited.
    return [settings](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        if (method == QLatin1String("host")) {
            return answer(hostMap(settings));
        }
        if (method == QLatin1String("cacheDirectory")) {
            return answer(cacheDirectory());
        }
        if (method == QLatin1String("install")) {
            return install(std::move(arguments));
        }
        if (method == QLatin1String("checkForUpdates")) {
            refuse(updateCode::buildUnsupported, QStringLiteral("There is no system updater here"));
        }
        throw MissingPluginException(QStringLiteral("No implementation found for method ") + method +
                                     QStringLiteral(" on channel ") + kUpdatesChannel);
    };
}

void installUpdatesChannel() {
    // The environment is read once, at registration, so a later change of the variable has no
    // effect on this handler.
    processMessenger()->setMethodCallHandler(kUpdatesChannel,
                                             updatesChannelHandler(UpdatesChannelSettings::fromEnvironment()));
}

}  // namespace verdane
