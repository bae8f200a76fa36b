#pragma once
// Fetches one image for the network-image cache over our HTTPS transport:
// only from the configured media and API hosts, only image answers, and no
// more than the size limit. What the cache needs to know comes back with it.
#include "core/platform/api_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane {

struct FetchedImage {
    int status = 0;
    std::optional<qint64> contentLength;
    std::optional<QString> entityTag;
    QDateTime validTill;
    // ".jpg", ".png", ".webp", ".gif", ".avif" or "".
    QString extension;
    QByteArray bytes;
};

struct NetworkImageFetchOptions {
    ApiConfig config = ApiConfig::fromEnvironment();
    qint64 maximumBytes = 10 * 1024 * 1024;
};

class NetworkImageFetcher {
public:
    explicit NetworkImageFetcher(NetworkImageFetchOptions options = {}) : options_(std::move(options)) {}

    // Whether the loader may ask for the URL at all: https on the media or the API origin.
    bool allows(const QString& url) const;
    // Throws FormatException for a URL it does not allow (nothing is sent), an
    // answer that is not an image or one over the limit; throws the client's
    // failure when no answer arrives.
    QCoro::Task<FetchedImage> fetch(QString url, QList<std::pair<QString, QString>> headers = {});

    // The validity an answer's "cache-control" gives, counted from `now`.
    static QDateTime validityOf(const QString& cacheControl, const QDateTime& now);
    static QString extensionOf(const QString& contentType);

private:
    NetworkImageFetchOptions options_;
};

}  // namespace verdane
