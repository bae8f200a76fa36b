/*
 * Describes the installed app for the bootstrap request: it checks the build number and maps a
 * platform name to its upper-case form.
 */
#include "features/bootstrap/domain/app_runtime_info.h"

#include "core/error/platform_errors.h"
#include "core/patterns/anchored_expression.h"

namespace verdane {

AppRuntimeInfo AppRuntimeInfo::make(QString platform, QString version, const QString& buildNumber) {
    static const QRegularExpression digits = anchoredExpression(QStringLiteral("\\d+"));
    bool ok = false;
    const qint64 build = buildNumber.toLongLong(&ok, 10);
    // Both tests count: the digits pattern turns away "-5", which toLongLong accepts, and ok turns
    // away digit runs too long for 64 bits.
    if (!digits.match(buildNumber).hasMatch() || !ok) {
        throw StateError(QStringLiteral("客户端构建号必须是非负整数，当前值为 ") + buildNumber);
    }
    return AppRuntimeInfo{std::move(platform), std::move(version), build};
}

std::optional<QString> appBootstrapPlatformForName(const QString& name) {
    const QString lower = name.toLower();
    for (const char* known : {"android", "ios", "windows", "macos", "ohos"}) {
        // Compared in lower case, so "Windows" matches and comes back as "WINDOWS".
        if (lower == QLatin1String(known)) {
            return lower.toUpper();
        }
    }
    return std::nullopt;
}

std::optional<QString> appBootstrapPlatformFor() {
    // This build is the Windows desktop client, whatever system runs it.
    return appBootstrapPlatformForName(QStringLiteral("windows"));
}

}  // namespace verdane
