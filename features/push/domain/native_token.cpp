/*
 * Refuses a malformed push token by platform: APNs tokens must be hex, Windows tokens must be
 * channel URLs under the given domain, and elsewhere only the length, 1 to 4096 characters, is
 * checked.
 */
#include "features/push/domain/native_token.h"

#include "core/error/platform_errors.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QUrl>

namespace verdane {

void validateNativeToken(const QString& platform, const QString& token, const QString& windowsChannelDomain) {
    if (token.isEmpty() || token.size() > 4096) {
        throw FormatException(QStringLiteral("系统推送标识无效"));
    }
    if (platform == QLatin1String("IOS") || platform == QLatin1String("MACOS")) {
        static const QRegularExpression hex = anchoredExpression(QStringLiteral("[0-9A-Fa-f]+"));
        // Two hex digits make one byte, so "ab12" passes and "ab1" fails.
        if (token.size() % 2 != 0 || !hex.match(token).hasMatch()) {
            throw FormatException(QStringLiteral("APNs 推送标识无效"));
        }
        return;
    }
    if (platform == QLatin1String("WINDOWS")) {
        const QUrl url(token, QUrl::StrictMode);
        const QString host = url.host().toLower();
        const QString domain = windowsChannelDomain.toLower();
        // The leading dot demands a real subdomain: for domain "b.c", host "a.b.c" fits while
        // "b.c" and "ab.c" do not. An empty domain is refused separately, as the suffix would
        // shrink to a lone dot.
        const bool fits = url.isValid() && url.scheme() == QLatin1String("https") && !domain.isEmpty() &&
                          host.endsWith(QLatin1Char('.') + domain) && url.userInfo().isEmpty() &&
                          !url.hasFragment() && !token.contains(QLatin1Char('#'));
        if (!fits) {
            throw FormatException(QStringLiteral("WNS 推送通道无效"));
        }
    }
}

}  // namespace verdane
