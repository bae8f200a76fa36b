#pragma once
// The application's side of the runner's channel "com.hollowmere.verdane/updates":
// the host's identity, the cache directory, installing, the macOS updater,
// and the runner's "updateError" calls. It holds no state of its own.
#include "core/platform/platform_channel.h"
#include "features/updates/domain/update_artifact.h"
#include "features/updates/domain/update_host.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

inline const QString kUpdatesChannel = QStringLiteral("com.hollowmere.verdane/updates");

class UpdateNative {
public:
    using NativeErrorHandler = std::function<void(QString code, std::optional<qint64> nativeCode)>;

    explicit UpdateNative(std::shared_ptr<PlatformMessenger> messenger);

    // "host"; a missing or malformed map fails.
    QCoro::Task<UpdateHost> host();
    // "cacheDirectory": the absolute path of the update cache; no text fails.
    QCoro::Task<QString> cache();
    // "install": "permissionRequired" or the runner's text once the installer
    // started; a refusal is the runner's PlatformException.
    QCoro::Task<QString> install(QString file, UpdateArtifact artifact, QString language);
    // "checkForUpdates": hands the update to the macOS updater.
    QCoro::Task<> macosCheck(UpdateArtifact artifact);
    // Installs the handler of the runner's "updateError" calls (none removes
    // it). Only the updater's known codes reach it; other calls are answered
    // with nothing.
    void onNativeError(NativeErrorHandler handler);

private:
    PlatformChannel channel_;
};

}  // namespace verdane
