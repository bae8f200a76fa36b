#pragma once
// The installed app as the bootstrap call and the about page describe it:
// its platform name, version name and build number.
#include <QString>

#include <optional>

namespace verdane {

struct AppRuntimeInfo {
    QString platform;
    QString version;
    qint64 buildNumber = 0;

    // Fails with a StateError "客户端构建号必须是非负整数，当前值为 " + text when the
    // build number is not a non-negative integer.
    static AppRuntimeInfo make(QString platform, QString version, const QString& buildNumber);

    bool operator==(const AppRuntimeInfo&) const = default;
};

// "android", "ios", "windows", "macos", "ohos" (any case) as "ANDROID", …; nothing for other names.
std::optional<QString> appBootstrapPlatformForName(const QString& name);
// The running system's platform: "WINDOWS" for this desktop client.
std::optional<QString> appBootstrapPlatformFor();

// The product website, where an update prompt without its own address points.
inline const QString kProductWebsiteUrl = QStringLiteral("https://verdane.app/download");

}  // namespace verdane
