#pragma once
// The cache behind images that views load straight from a URL (avatars,
// posters, image viewers): files in "verdaneSystemHttpImages" under the
// temporary folder with a JSON index of the same name. An object unused for
// 30 days is dropped, at most 200 stay, at most 10 fetches run at a time.
#include "core/network/media/network_image_fetcher.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace verdane {

struct NetworkImageCacheOptions {
    // The cache folder; "verdaneSystemHttpImages" in the temporary folder when empty.
    QString folder;
    int maximumObjects = 200;
    qint64 stalePeriodSeconds = 2592000;
    int maximumConcurrentFetches = 10;
    NetworkImageFetchOptions fetch;
    std::function<QDateTime()> clock;
};

class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("verdaneSystemHttpImages");

    explicit NetworkImageCache(NetworkImageCacheOptions options = {});

    // The image's bytes, from the cache while fresh, else fetched (and kept
    // when the answer is 200). Throws for a URL outside the configured hosts
    // (without any traffic) and for answers that are not usable images.
    QCoro::Task<QByteArray> bytesFor(QString url);
    int objectCount() const { return int(index_.size()); }

Q_SIGNALS:
    void fetchSlotFreed();

private:
    struct Entry {
        QString file;
        QDateTime validTill;
        QDateTime touched;
        QString entityTag;
    };

    QString folder() const;
    QDateTime now() const;
    void loadIndex();
    void saveIndex() const;
    void evict();
    QCoro::Task<FetchedImage> fetchLimited(QString url, QList<std::pair<QString, QString>> headers);

    NetworkImageCacheOptions options_;
    NetworkImageFetcher fetcher_;
    QHash<QString, Entry> index_;
    bool loaded_ = false;
    int running_ = 0;
};

}  // namespace verdane
