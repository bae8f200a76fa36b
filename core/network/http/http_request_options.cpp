#include "core/network/http/http_request_options.h"

namespace verdane {

namespace {

bool isAbsolute(const QString& path) {
    return path.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

QString encodedQuery(const QueryParameters& parameters) {
    QStringList pairs;
    for (const auto& [name, value] : parameters) {
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    }
    return pairs.join(QLatin1Char('&'));
}

}  // namespace

QUrl HttpRequestOptions::uri() const {
    QString url = path;
    if (!isAbsolute(url)) {
        url = baseUrl + path;
        // Collapse doubled slashes where base and path meet, never in "scheme://".
        const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
        const qsizetype from = schemeEnd < 0 ? 0 : schemeEnd + 3;
        QString rest = url.mid(from);
        while (rest.contains(QLatin1String("//"))) {
            rest.replace(QLatin1String("//"), QLatin1String("/"));
        }
        url = url.left(from) + rest;
    }
    const QString query = encodedQuery(queryParameters);
    if (!query.isEmpty()) {
        url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
    }
    return QUrl(url, QUrl::StrictMode).adjusted(QUrl::NormalizePathSegments);
}

}  // namespace verdane
