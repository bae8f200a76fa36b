/*
 * Looks for a signed URL in memory, then in the key-value store, and last asks the file service.
 * MediaUrlPolicy judges each cached URL by its fetch time before it is used, and a fresh one is
 * written back to both places. The user's scope is part of every key, so users do not share
 * entries. Failures of the store are swallowed, and a failed service lookup gives an empty string.
 */
#include "core/network/media/image_cache_service.h"

#include "core/network/upload/file_api_service.h"
#include "core/platform/local_time.h"
#include "core/storage/storage_service.h"

namespace verdane {

ImageCacheService::ImageCacheService(UserIdSource userId, std::shared_ptr<StorageService> storage,
                                     std::shared_ptr<FileApiService> files, MediaUrlPolicy policy,
                                     std::function<QDateTime()> clock)
    : userId_(std::move(userId)),
      storage_(std::move(storage)),
      files_(std::move(files)),
      policy_(std::move(policy)),
      clock_(std::move(clock)) {}

QDateTime ImageCacheService::now() const { return clock_ ? clock_() : localTime::now(); }

// A missing source, no id and an empty id all give "guest"; the id "42" gives "user_42".
QString ImageCacheService::cacheScope() const {
    const std::optional<QString> id = userId_ ? userId_() : std::nullopt;
    return id && !id->isEmpty() ? QStringLiteral("user_") + *id : QStringLiteral("guest");
}

QCoro::Task<QString> ImageCacheService::getImageUrl(QString objectName) {
    if (objectName.isEmpty()) {
        co_return QString();
    }
    // Taken once, before the first suspension, so all keys of this lookup stay with the user it
    // began with. For user 42 and "a.jpg" they are "user_42::a.jpg", "image_url_user_42_a.jpg" and
    // "image_url_user_42_timestamp_a.jpg".
    const QString scope = cacheScope();
    const QString memoryKey = scope + QStringLiteral("::") + objectName;
    const QString urlKey = QStringLiteral("image_url_") + scope + QLatin1Char('_') + objectName;
    const QString timeKey = QStringLiteral("image_url_") + scope + QStringLiteral("_timestamp_") + objectName;
    const auto memory = memory_;

    if (auto found = memory->constFind(memoryKey); found != memory->constEnd()) {
        if (policy_.canUseCachedUrl(found->fetchedAt, found->url, now())) {
            co_return found->url;
        }
        memory->remove(memoryKey);
    }
    try {
        auto readingUrl = storage_->get<QString>(urlKey);
        const std::optional<QString> stored = co_await std::move(readingUrl);
        auto readingTime = storage_->get<qint64>(timeKey);
        const std::optional<qint64> storedAt = co_await std::move(readingTime);
        // Both halves are needed, because a URL without its fetch time cannot be judged.
        if (stored && storedAt) {
            const QDateTime fetchedAt = localTime::fromMSecsSinceEpoch(*storedAt);
            if (policy_.canUseCachedUrl(fetchedAt, *stored, now())) {
                // Keeps the original fetch time; using the present time would make the URL look
                // younger than it is.
                memory->insert(memoryKey, {*stored, fetchedAt});
                co_return *stored;
            }
            auto removingUrl = storage_->remove(urlKey);
            co_await std::move(removingUrl);
            auto removingTime = storage_->remove(timeKey);
            co_await std::move(removingTime);
        }
    } catch (const std::exception&) {
        // An unreadable store only costs a fresh lookup.
    }
    QString url;
    try {
        auto asking = files_->getFileUrl(objectName);
        // Whatever is thrown here, by the service or by the policy check, becomes an empty result,
        // and nothing is cached.
        url = policy_.requireExpected(co_await std::move(asking));
    } catch (const std::exception&) {
        co_return QString();
    }
    const QDateTime fetchedAt = now();
    // Entered before the store is written, so that a failing store does not lose the URL.
    memory->insert(memoryKey, {url, fetchedAt});
    try {
        auto storingUrl = storage_->set(urlKey, url);
        co_await std::move(storingUrl);
        auto storingTime = storage_->set(timeKey, qint64(fetchedAt.toMSecsSinceEpoch()));
        co_await std::move(storingTime);
    } catch (const std::exception&) {
        // The memory entry still serves this run.
    }
    co_return url;
}

QCoro::Task<QMap<QString, QString>> ImageCacheService::preloadImageUrls(QStringList objectNames) {
    std::vector<QCoro::Task<QString>> lookups;
    lookups.reserve(std::size_t(objectNames.size()));
    // A QCoro task starts running when it is created, so the lookups are all under way before the
    // first one is awaited.
    for (const QString& name : objectNames) {
        lookups.push_back(getImageUrl(name));
    }
    QMap<QString, QString> urls;
    for (std::size_t i = 0; i < lookups.size(); ++i) {
        QCoro::Task<QString> lookup = std::move(lookups[i]);
        const QString url = co_await std::move(lookup);
        if (!url.isEmpty()) {
            // Results are matched to names by index; a repeated name ends as one entry.
            urls.insert(objectNames[qsizetype(i)], url);
        }
    }
    co_return urls;
}

}  // namespace verdane
