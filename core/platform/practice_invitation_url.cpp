/*
 * Builds the invitation link from the configured web host and a code, and reads the code back out
 * of such a link.
 */
#include "core/platform/practice_invitation_url.h"

#include "core/error/platform_errors.h"

#include <QUrlQuery>

namespace verdane {

QString practiceWebHost(const ApiConfig& config) { return config.updateManifestUrl().host(); }

QString practiceInvitationUrl(const QString& code, const ApiConfig& config) {
    return practiceInvitationUrlOnHost(practiceWebHost(config), code);
}

QString practiceInvitationUrlOnHost(const QString& webHost, const QString& code) {
    // Trimming serves the blank check only; spaces around a code stay in the link.
    if (code.trimmed().isEmpty()) {
        throw FormatException(QStringLiteral("缺少本人邀请码"));
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(webHost);
    url.setPath(QStringLiteral("/"));
    // Encoding first keeps the code one value: "A&B" becomes "A%26B".
    url.setQuery(QStringLiteral("invitationCode=") + QString::fromLatin1(QUrl::toPercentEncoding(code)),
                 QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QString practiceInvitationCodeOf(const QString& invitationUrl) {
    // The query stays encoded until it is split, so "%26" does not end the value early.
    const QUrlQuery query(QUrl(invitationUrl).query(QUrl::FullyEncoded));
    return query.queryItemValue(QStringLiteral("invitationCode"), QUrl::FullyDecoded);
}

}  // namespace verdane
