/*
 * Reads and writes one user's cached profile and avatar URL in the key-value store. The profile is
 * a single JSON text, while the avatar is a pair of keys that is written, judged and removed
 * together. Each method copies the members it still needs after a wait into locals, so a running
 * call does not depend on this object staying alive. Failures inside the try blocks leave as one
 * exception type, with the failed step named in front.
 */
#include "features/profile/infrastructure/profile_local_datasource_impl.h"

#include "core/error/app_exceptions.h"
#include "core/storage/storage_service.h"

namespace verdane {
namespace {

// Must be called from inside a catch block, since it reads the exception being handled. Being
// marked as not returning, it lets a coroutine's catch block end without a co_return.
[[noreturn]] void rethrowAsCacheFailure(const char* prefix) {
    throw CacheException(QLatin1String(prefix) + errorText(std::current_exception()));
}

// The parameters are taken by value so that the coroutine keeps them through both waits. If the
// second removal fails, a lone timestamp remains, which getCachedAvatarUrl treats as no URL and
// clears again.
QCoro::Task<> removeAvatarKeys(std::shared_ptr<StorageService> storage, QString urlKey, QString timestampKey) {
    auto removingUrl = storage->remove(std::move(urlKey));
    co_await std::move(removingUrl);
    auto removingTimestamp = storage->remove(std::move(timestampKey));
    co_await std::move(removingTimestamp);
}

}  // namespace

ProfileLocalDatasourceImpl::ProfileLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                                                       MediaUrlPolicy policy, std::function<QDateTime()> clock)
    : storage_(std::move(storage)), userId_(std::move(userId)), policy_(std::move(policy)), clock_(std::move(clock)) {}

// The id keeps users of one store apart: user 42 gets "user_42_cached_user_profile". Changing the
// text leaves entries already stored out of reach.
QString ProfileLocalDatasourceImpl::profileKey() const {
    return QStringLiteral("user_") + userId_ + QStringLiteral("_cached_user_profile");
}

QString ProfileLocalDatasourceImpl::avatarUrlKey() const {
    return QStringLiteral("user_") + userId_ + QStringLiteral("_cached_avatar_url");
}

QString ProfileLocalDatasourceImpl::avatarUrlTimestampKey() const {
    return QStringLiteral("user_") + userId_ + QStringLiteral("_cached_avatar_url_timestamp");
}

QCoro::Task<std::optional<UserProfile>> ProfileLocalDatasourceImpl::getCachedProfile() {
    const std::shared_ptr<StorageService> storage = storage_;
    const QString key = profileKey();
    try {
        auto reading = storage->get<QString>(key);
        const std::optional<QString> text = co_await std::move(reading);
        if (!text) {
            co_return std::nullopt;
        }
        const std::optional<Json> json = json::parse(*text);
        // This is caught below and leaves as a CacheException. The bad text stays in the store, so
        // reads keep failing until cacheProfile overwrites it.
        if (!json || !json->is_object()) {
            throw FormatException(QStringLiteral("The cached profile is not a JSON object"));
        }
        co_return UserProfile::fromJson(*json);
    } catch (...) {
        rethrowAsCacheFailure("Failed to get cached profile: ");
    }
}

QCoro::Task<std::optional<QString>> ProfileLocalDatasourceImpl::getCachedAvatarUrl() {
    const std::shared_ptr<StorageService> storage = storage_;
    const QString urlKey = avatarUrlKey();
    const QString timestampKey = avatarUrlTimestampKey();
    // The policy and the clock are needed after the waits, hence the copies.
    const MediaUrlPolicy policy = policy_;
    const std::function<QDateTime()> clock = clock_;
    try {
        auto readingUrl = storage->get<QString>(urlKey);
        const std::optional<QString> url = co_await std::move(readingUrl);
        auto readingTimestamp = storage->get<qint64>(timestampKey);
        const std::optional<qint64> timestamp = co_await std::move(readingTimestamp);
        if (url && timestamp &&
            policy.canUseCachedUrl(QDateTime::fromMSecsSinceEpoch(*timestamp), *url, clock())) {
            co_return url;
        }
        // Reached when either key is missing or the policy refuses the URL, and also when nothing
        // was stored. If the removal fails, the caller gets an exception instead of none.
        auto removing = removeAvatarKeys(storage, urlKey, timestampKey);
        co_await std::move(removing);
        co_return std::nullopt;
    } catch (...) {
        rethrowAsCacheFailure("Failed to get cached avatar URL: ");
    }
}

QCoro::Task<> ProfileLocalDatasourceImpl::cacheProfile(UserProfile profile) {
    const std::shared_ptr<StorageService> storage = storage_;
    const QString key = profileKey();
    try {
        auto writing = storage->set(key, json::dump(profile.toJson()));
        co_await std::move(writing);
    } catch (...) {
        rethrowAsCacheFailure("Failed to cache profile: ");
    }
}

QCoro::Task<> ProfileLocalDatasourceImpl::cacheAvatarUrl(QString url) {
    const std::shared_ptr<StorageService> storage = storage_;
    const QString urlKey = avatarUrlKey();
    const QString timestampKey = avatarUrlTimestampKey();
    const qint64 now = clock_().toMSecsSinceEpoch();
    try {
        // The URL is checked before the first write, so a refused one leaves the kept pair
        // untouched.
        const QString expected = policy_.requireExpected(url);
        // The URL goes first on purpose of order: if the timestamp write then fails, the new URL
        // has an older timestamp or none and is given up early. The other way round, an old URL
        // could look fresh.
        auto writingUrl = storage->set(urlKey, expected);
        co_await std::move(writingUrl);
        auto writingTimestamp = storage->set(timestampKey, now);
        co_await std::move(writingTimestamp);
    } catch (...) {
        rethrowAsCacheFailure("Failed to cache avatar URL: ");
    }
}

QCoro::Task<> ProfileLocalDatasourceImpl::clearCachedAvatarUrl() {
    const std::shared_ptr<StorageService> storage = storage_;
    try {
        auto removing = removeAvatarKeys(storage, avatarUrlKey(), avatarUrlTimestampKey());
        co_await std::move(removing);
    } catch (...) {
        rethrowAsCacheFailure("Failed to clear cached avatar URL: ");
    }
}

}  // namespace verdane
