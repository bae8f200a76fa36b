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
        if (value.isNull()) {
            pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name)));
        } else {
            pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
        }
    }
    return pairs.join(QLatin1Char('&'));
}

}  // namespace

QUrl HttpRequestOptions::uri() const {
    QString url = path;
    if (!isAbsolute(url)) {
        // One slash where base and path meet; the path itself is kept as it is.
        const bool doubled = baseUrl.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/'));
        url = (doubled ? baseUrl.chopped(1) : baseUrl) + path;
    }
    const QString query = encodedQuery(queryParameters);
    if (!query.isEmpty()) {
        url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
    }
    // A request's address is asked for by several steps and the transport,
    // and a client's requests share a few: the last one parsed on this thread
    // is kept (a QUrl copy only shares its data).
    struct Parsed {
        QString text;
        QUrl url;
    };
    thread_local Parsed last;
    if (last.text != url || last.text.isNull()) {
        last.url = QUrl(url, QUrl::StrictMode);
        last.text = std::move(url);
    }
    return last.url;
}

}  // namespace verdane
