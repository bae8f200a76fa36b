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

// The address text of the options: base and path joined, the query appended.
QString addressText(const HttpRequestOptions& options) {
    QString url = options.path;
    if (!isAbsolute(url)) {
        // One slash where base and path meet; the path itself is kept as it is.
        const bool doubled = options.baseUrl.endsWith(QLatin1Char('/')) && options.path.startsWith(QLatin1Char('/'));
        url = (doubled ? options.baseUrl.chopped(1) : options.baseUrl) + options.path;
    }
    const QString query = encodedQuery(options.queryParameters);
    if (!query.isEmpty()) {
        url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
    }
    return url;
}

// A request's address is asked for by several steps and the transport, and a
// client's requests share a few: the last one parsed on this thread is kept,
// found again by the parts it was made of (comparing them makes no text),
// with its encoded text, made when first asked for (a copy only shares them).
struct ParsedAddress {
    bool made = false;
    QString baseUrl;
    QString path;
    QueryParameters queryParameters;
    QUrl url;
    std::optional<QString> encoded;
};

ParsedAddress& parsedAddress(const HttpRequestOptions& options) {
    thread_local ParsedAddress last;
    if (!last.made || last.baseUrl != options.baseUrl || last.path != options.path ||
        last.queryParameters != options.queryParameters) {
        last.url = QUrl(addressText(options), QUrl::StrictMode);
        last.baseUrl = options.baseUrl;
        last.path = options.path;
        last.queryParameters = options.queryParameters;
        last.encoded.reset();
        last.made = true;
    }
    return last;
}

}  // namespace

QUrl HttpRequestOptions::uri() const { return parsedAddress(*this).url; }

QString HttpRequestOptions::encodedUri() const {
    ParsedAddress& parsed = parsedAddress(*this);
    if (!parsed.encoded) {
        parsed.encoded = parsed.url.toString(QUrl::FullyEncoded);
    }
    return *parsed.encoded;
}

}  // namespace verdane
