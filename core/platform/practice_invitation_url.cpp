#include "core/platform/practice_invitation_url.h"

#include "core/error/platform_errors.h"

#include <QUrlQuery>

namespace verdane {

QString practiceWebHost(const ApiConfig& config) { return config.updateManifestUrl().host(); }

QString practiceInvitationUrl(const QString& code, const ApiConfig& config) {
    if (code.trimmed().isEmpty()) {
        throw FormatException(QStringLiteral("缺少本人邀请码"));
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(practiceWebHost(config));
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("invitationCode"), QString::fromUtf8(QUrl::toPercentEncoding(code)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace verdane
