/*
 * Downloads one image and turns the answer's headers into what a cache must know: status,
 * validity, tag and file extension. The URL is checked before a client exists, and the type and
 * declared length before any of the body is read. The body then arrives in chunks whose running
 * total is held to the limit. Statuses other than 200 and 202 come back without bytes instead of
 * as an exception.
 */
#include "core/network/media/network_image_fetcher.h"

#include "core/error/platform_errors.h"
#include "core/network/http/byte_stream.h"
#include "core/network/http/platform_client.h"

#include <QRegularExpression>
#include <QUrl>

namespace verdane {
namespace {

// Seven days, used when the answer names no max-age.
constexpr qint64 kDefaultValiditySeconds = 604800;

bool isAt(const QUrl& url, const HttpsOrigin& origin) {
    return url.host().compare(origin.host, Qt::CaseInsensitive) == 0 && url.port(443) == origin.port;
}

// Repeated headers are joined into one text, and an absent one gives an empty text.
QString headerText(const HttpResponse& response, const QString& name) {
    return response.header(name).join(QStringLiteral(", "));
}

}  // namespace

bool NetworkImageFetcher::allows(const QString& url) const {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && parsed.userInfo().isEmpty() &&
           (isAt(parsed, options_.config.mediaOrigin()) || isAt(parsed, options_.config.apiOrigin()));
}

// The two refusals win over max-age: "no-cache, max-age=3600" yields `now`, which a cache asking
// for a later time treats as expired at once. "max-age=600" alone yields ten minutes.
QDateTime NetworkImageFetcher::validityOf(const QString& cacheControl, const QDateTime& now) {
    if (cacheControl.contains(QLatin1String("no-cache")) || cacheControl.contains(QLatin1String("no-store"))) {
        return now;
    }
    static const QRegularExpression maxAge(QStringLiteral("max-age=(\\d+)"));
    const QRegularExpressionMatch match = maxAge.match(cacheControl);
    if (match.hasMatch()) {
        return now.addSecs(match.captured(1).toLongLong());
    }
    return now.addSecs(kDefaultValiditySeconds);
}

// Parameters after ";" and letter case are ignored, so "Image/PNG; q=1" gives ".png". Other image
// types give an empty extension but are still accepted by fetch.
QString NetworkImageFetcher::extensionOf(const QString& contentType) {
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("image/jpeg"))
        return QStringLiteral(".jpg");
    if (type == QLatin1String("image/png"))
        return QStringLiteral(".png");
    if (type == QLatin1String("image/webp"))
        return QStringLiteral(".webp");
    if (type == QLatin1String("image/gif"))
        return QStringLiteral(".gif");
    if (type == QLatin1String("image/avif"))
        return QStringLiteral(".avif");
    return {};
}

QCoro::Task<FetchedImage> NetworkImageFetcher::fetch(QString url, QList<std::pair<QString, QString>> headers) {
    if (!allows(url)) {
        throw FormatException(QStringLiteral("Image URL outside the configured hosts"));
    }
    HttpBaseOptions base;
    base.connectTimeout = std::chrono::seconds(20);
    base.receiveTimeout = std::chrono::seconds(30);
    // Streaming lets the headers be judged before the body is taken in.
    base.responseType = ResponseType::stream;
    const std::shared_ptr<HttpClient> client = createPlatformClient(base);
    HttpOptions call;
    for (const auto& [name, value] : headers) {
        call.headers.set(name, value);
    }
    HttpResponse response;
    try {
        auto sending = client->get(url, {}, call);
        response = co_await std::move(sending);
    } catch (const HttpClientException& failure) {
        // Without a response there is no status to report, so the client's failure goes on to the
        // caller.
        if (!failure.response()) {
            client->close(true);
            throw;
        }
        response = *failure.response();  // every status reaches the loader
    }
    FetchedImage image;
    image.status = response.statusCode;
    const QString length = headerText(response, QStringLiteral("content-length"));
    bool whole = false;
    // Text that is not one whole number, such as a joined "5, 5", leaves the length unset; the
    // count during reading then enforces the limit alone.
    if (const qint64 declared = length.toLongLong(&whole); whole) {
        image.contentLength = declared;
    }
    if (const QString tag = headerText(response, QStringLiteral("etag")); !tag.isEmpty()) {
        image.entityTag = tag;
    }
    image.validTill =
        validityOf(headerText(response, QStringLiteral("cache-control")), QDateTime::currentDateTimeUtc());
    const QString contentType = headerText(response, QStringLiteral("content-type"));
    image.extension = extensionOf(contentType);
    const auto* stream = std::get_if<std::shared_ptr<ByteStream>>(&response.data);
    // The unread body is cancelled before the client is closed, as on the other early exits.
    if (image.status != 200 && image.status != 202) {
        if (stream && *stream) {
            (*stream)->cancel();
        }
        client->close(true);
        co_return image;
    }
    const bool isImage =
        contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower().startsWith(QLatin1String("image/"));
    if (!isImage || (image.contentLength && *image.contentLength > options_.maximumBytes) || !stream || !*stream) {
        if (stream && *stream) {
            (*stream)->cancel();
        }
        client->close(true);
        throw FormatException(isImage ? QStringLiteral("Image larger than the limit")
                                      : QStringLiteral("The answer is not an image"));
    }
    ByteStreamReader reader(**stream);
    try {
        while (true) {
            auto reading = reader.next();
            const std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk) {
                break;
            }
            // Checked before appending, so the buffer never grows past the limit. With the
            // default, 10485760 bytes pass and one more fails. This also covers answers whose
            // declared length was absent or too small.
            if (image.bytes.size() + chunk->size() > options_.maximumBytes) {
                throw FormatException(QStringLiteral("Image larger than the limit"));
            }
            image.bytes += *chunk;
        }
    } catch (...) {
        (*stream)->cancel();
        client->close(true);
        throw;
    }
    client->close();
    co_return image;
}

}  // namespace verdane
