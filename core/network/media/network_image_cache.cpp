/*
 * Keeps downloaded images as files and answers from them while they are fresh. A request first
 * passes the host check, then the index, which is read from disk once, and only then goes to the
 * fetcher through a limited number of slots. A stored answer is followed by eviction and then by
 * writing the index, so the saved index does not list what was just evicted. A file that has
 * vanished merely counts as a miss.
 */
#include "core/network/media/network_image_cache.h"

#include "core/error/platform_errors.h"
#include "core/json/json.h"
#include "core/platform/app_folders.h"
#include "core/platform/private_files.h"
#include "core/storage/atomic_file_write.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <qcorosignal.h>

#include <algorithm>

namespace verdane {

// The fetcher is built from the member, not from the moved-from parameter; this relies on options_
// being declared before fetcher_.
NetworkImageCache::NetworkImageCache(NetworkImageCacheOptions options)
    : options_(std::move(options)), fetcher_(options_.fetch) {}

QString NetworkImageCache::folder() const {
    return options_.folder.isEmpty() ? QDir(AppFolders::temporary()).filePath(kKey) : options_.folder;
}

QDateTime NetworkImageCache::now() const { return options_.clock ? options_.clock() : QDateTime::currentDateTimeUtc(); }

void NetworkImageCache::loadIndex() {
    if (loaded_) {
        return;
    }
    // Set before reading, so a missing or unreadable index is not tried again and the cache simply
    // starts empty.
    loaded_ = true;
    QFile file(QDir(folder()).filePath(kKey + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const std::optional<Json> document = json::parse(file.readAll().toStdString());
    if (!document || !document->is_object()) {
        return;
    }
    for (auto it = document->begin(); it != document->end(); ++it) {
        const Json& entry = it.value();
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
            continue;
        }
        // Missing times become the epoch: such an entry is already expired, so its URL is fetched
        // again, and it counts as long unused at the next eviction.
        index_.insert(json::toQt(it.key()),
                      Entry{json::toQt(entry["file"].get<std::string>()),
                            QDateTime::fromMSecsSinceEpoch(entry.value("validTill", qint64(0)), Qt::UTC),
                            QDateTime::fromMSecsSinceEpoch(entry.value("touched", qint64(0)), Qt::UTC),
                            json::toQt(entry.value("eTag", std::string()))});
    }
}

void NetworkImageCache::saveIndex() const {
    Json document = Json::object();
    for (auto it = index_.begin(); it != index_.end(); ++it) {
        document[json::toStd(it.key())] = Json{{"file", json::toStd(it->file)},
                                               {"validTill", it->validTill.toMSecsSinceEpoch()},
                                               {"touched", it->touched.toMSecsSinceEpoch()},
                                               {"eTag", json::toStd(it->entityTag)}};
    }
    // A failed write keeps the previous index; its entries still name whole files.
    (void)writeFileAtomically(QDir(folder()).filePath(kKey + QStringLiteral(".json")),
                              QByteArray::fromStdString(document.dump()));
}

// Drops by age first, then by count. With the defaults an entry unused for exactly 2592000 seconds
// stays and one second more removes it; if 203 then remain, the three least recently touched go.
void NetworkImageCache::evict() {
    const QDateTime current = now();
    for (auto it = index_.begin(); it != index_.end();) {
        if (it->touched.secsTo(current) > options_.stalePeriodSeconds) {
            QFile::remove(QDir(folder()).filePath(it->file));
            it = index_.erase(it);
        } else {
            ++it;
        }
    }
    while (index_.size() > options_.maximumObjects) {
        auto oldest = std::min_element(index_.begin(), index_.end(),
                                       [](const Entry& a, const Entry& b) { return a.touched < b.touched; });
        QFile::remove(QDir(folder()).filePath(oldest->file));
        index_.erase(oldest);
    }
}

QCoro::Task<FetchedImage> NetworkImageCache::fetchLimited(QString url, QList<std::pair<QString, QString>> headers) {
    // A loop, not a single check: one freed slot can wake several waiters, and those that find it
    // taken again must go on waiting.
    while (running_ >= options_.maximumConcurrentFetches) {
        auto freed = qCoro(this, &NetworkImageCache::fetchSlotFreed);
        co_await std::move(freed);
    }
    ++running_;
    try {
        auto fetching = fetcher_.fetch(url, headers);
        FetchedImage image = co_await std::move(fetching);
        // Given back before the signal, since a waiter may resume inside the emit and must already
        // see the free slot. The failure path does the same, otherwise each failed fetch would
        // cost a slot for good.
        --running_;
        Q_EMIT fetchSlotFreed();
        co_return image;
    } catch (...) {
        --running_;
        Q_EMIT fetchSlotFreed();
        throw;
    }
}

QCoro::Task<QByteArray> NetworkImageCache::bytesFor(QString url) {
    if (!fetcher_.allows(url)) {
        throw FormatException(QStringLiteral("Image URL outside the configured hosts"));
    }
    loadIndex();
    const QDateTime current = now();
    const QString directory = folder();
    if (auto found = index_.find(url); found != index_.end()) {
        QFile file(QDir(directory).filePath(found->file));
        // An expired entry stays in the index and is replaced by the fetch below. A hit renews
        // only the time of use, not the validity.
        if (found->validTill > current && file.open(QIODevice::ReadOnly)) {
            found->touched = current;
            saveIndex();
            co_return file.readAll();
        }
    }
    auto fetching = fetchLimited(url, {});
    FetchedImage image = co_await std::move(fetching);
    // The fetcher also lets 202 through with its body, but only a 200 is kept or returned here.
    if (image.status != 200) {
        throw FormatException(QStringLiteral("Image answer with status %1").arg(image.status));
    }
    if (image.bytes.isEmpty()) {
        throw FormatException(QStringLiteral("The answer is not an image"));
    }
    // The hash gives any URL a fixed-length name without path characters, and a repeated fetch of
    // the same type lands on the same file.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex()) +
        image.extension;
    // The folder lies in the system's shared temporary folder: only the user may look inside.
    if (QDir().mkpath(directory) && QFile::setPermissions(directory, kOwnerOnlyFolder)) {
        if (!writeFileAtomically(QDir(directory).filePath(name), image.bytes)) {
            index_.insert(url, Entry{name, image.validTill, now(), image.entityTag.value_or(QString())});
            // Runs after the insert so that the new entry counts towards the limit.
            evict();
            saveIndex();
        }
    }
    co_return image.bytes;
}

}  // namespace verdane
