/*
 * Decides whether a media URL belongs to the configured host and until when a stored one may be
 * reused. The end of reuse is computed from the signing time and lifetime in the URL's own query,
 * so nothing but the URL and its fetch time has to be stored.
 */
#include "core/network/media/media_url_policy.h"

#include "core/error/platform_errors.h"

#include <QUrl>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>

namespace verdane {
namespace {

// Names match in any letter case and the first match wins, so "x-amz-date" serves as well as
// "X-Amz-Date".
std::optional<QString> firstParameter(const QUrlQuery& query, const QString& name) {
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// "YYYYMMDDTHHMMSSZ" only.
std::optional<QDateTime> compactAmzDate(const QString& text) {
    if (text.size() != 16 || text[8] != QLatin1Char('T') || text[15] != QLatin1Char('Z')) {
        return std::nullopt;
    }
    QDateTime time = QDateTime::fromString(text.left(15), QStringLiteral("yyyyMMddTHHmmss"));
    if (!time.isValid()) {
        return std::nullopt;
    }
    // The parsed text carried no zone, so this relabels the same clock digits as UTC; a conversion
    // would shift them by the local offset.
    time.setTimeSpec(Qt::UTC);
    return time;
}

}  // namespace

QString MediaUrlPolicy::requireExpected(const QString& url) const {
    if (!config_.isExpectedMediaUrl(url)) {
        throw FormatException(QStringLiteral("服务器返回了非当前环境的 HTTPS 媒体 URL"));
    }
    return url;
}

QDateTime MediaUrlPolicy::cacheExpiresAt(const QDateTime& fetchedAt, const QString& url) {
    const QDateTime fallback = fetchedAt.addSecs(kDefaultLifetimeSeconds);
    const QUrl parsed(url, QUrl::StrictMode);
    // An end equal to the fetch time makes the URL expired from the start.
    if (!parsed.isValid()) {
        return fetchedAt;
    }
    const QUrlQuery query(parsed);
    const std::optional<QString> dateText = firstParameter(query, QStringLiteral("X-Amz-Date"));
    const std::optional<QString> expiresText = firstParameter(query, QStringLiteral("X-Amz-Expires"));
    if (!dateText || !expiresText) {
        return fallback;
    }
    const std::optional<QDateTime> signedAt = compactAmzDate(*dateText);
    bool whole = false;
    const qint64 seconds = expiresText->toLongLong(&whole);
    if (!signedAt || !whole || seconds <= 0) {
        return fallback;
    }
    const QDateTime signatureEnd = signedAt->addSecs(seconds);
    if (signatureEnd >= fallback) {
        return fallback;
    }
    // A tenth of the lifetime, within 1 to 300 seconds: 3600 gives 360, cut to 300, while 5 gives
    // 0, raised to 1.
    const qint64 margin = std::clamp<qint64>(seconds / 10, 1, kMaximumMarginSeconds);
    return signatureEnd.addSecs(-margin);
}

// The host is checked again here, so a URL stored under another configuration is refused however
// fresh it is.
bool MediaUrlPolicy::canUseCachedUrl(const QDateTime& fetchedAt, const QString& url, const QDateTime& now) const {
    return config_.isExpectedMediaUrl(url) && now < cacheExpiresAt(fetchedAt, url);
}

}  // namespace verdane
