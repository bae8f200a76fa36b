/*
 * Keeps the whole preference list of one user as a single JSON text, so each lookup parses the
 * full list and each write rebuilds it. Every public call goes through readAll() and wraps what it
 * throws in a CacheException. Writers first wait for their turn in writes_; readers do not, and
 * see whatever is stored at that moment.
 */
#include "features/preferences/infrastructure/user_preference_local_datasource.h"

#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/storage/storage_service.h"

namespace verdane {

UserPreferenceLocalDatasourceImpl::UserPreferenceLocalDatasourceImpl(std::shared_ptr<StorageService> storage,
                                                                     QString userId)
    : storage_(std::move(storage)), key_(QStringLiteral("user_") + userId + QStringLiteral("_user_preferences")) {}

QCoro::Task<QList<UserPreference>> UserPreferenceLocalDatasourceImpl::readAll() {
    // Holds the object alive while the read is suspended. It must therefore be owned by a
    // shared_ptr, or shared_from_this() throws.
    const auto self = shared_from_this();
    auto reading = storage_->get<QString>(key_);
    const std::optional<QString> stored = co_await std::move(reading);
    QList<UserPreference> preferences;
    // Nothing stored yet is an empty list, not a failure.
    if (!stored) {
        co_return preferences;
    }
    const std::optional<Json> document = json::parse(*stored);
    if (!document || !document->is_array()) {
        throw DataFormatException(QStringLiteral("无法读取这条本机记录"), DataOperation::localDocument);
    }
    // One bad entry fails the whole read. A write then stops before storing, so it does not
    // replace an array it could not read.
    for (const Json& entry : *document) {
        preferences.append(UserPreference::fromJson(entry));
    }
    co_return preferences;
}

QCoro::Task<QList<UserPreference>> UserPreferenceLocalDatasourceImpl::getCachedPreferences() {
    try {
        auto reading = readAll();
        // Awaited inside the try, so that a failure of the read surfaces here and can be wrapped.
        co_return co_await std::move(reading);
    } catch (const std::exception& error) {
        throw CacheException(QStringLiteral("Failed to get cached preferences: ") + errorText(error));
    }
}

QCoro::Task<std::optional<UserPreference>> UserPreferenceLocalDatasourceImpl::getCachedPreference(QString key) {
    try {
        auto reading = readAll();
        const QList<UserPreference> preferences = co_await std::move(reading);
        for (const UserPreference& preference : preferences) {
            if (preference.key == key) {
                co_return preference;
            }
        }
        co_return std::nullopt;
    } catch (const std::exception& error) {
        throw CacheException(QStringLiteral("Failed to get cached preference for key ") + key + QStringLiteral(": ") +
                             errorText(error));
    }
}

QCoro::Task<> UserPreferenceLocalDatasourceImpl::cachePreference(UserPreference preference) {
    const auto self = shared_from_this();
    // The turn is taken before the first suspension and held to the end, so the read and the write
    // both fall inside it. Without it, two writers could both read [A] and store [A, B] and [A,
    // C], and the later one would lose the other's entry.
    OperationChain::Turn turn = writes_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    try {
        auto reading = readAll();
        QList<UserPreference> preferences = co_await std::move(reading);
        const auto same = std::find_if(preferences.begin(), preferences.end(),
                                       [&](const UserPreference& stored) { return stored.key == preference.key; });
        if (same != preferences.end()) {
            *same = preference;
        } else {
            preferences.append(preference);
        }
        Json document = Json::array();
        for (const UserPreference& entry : preferences) {
            document.push_back(entry.toJson());
        }
        auto writing = storage_->set(key_, json::dump(document));
        co_await std::move(writing);
    } catch (const std::exception& error) {
        throw CacheException(QStringLiteral("Failed to cache preference: ") + errorText(error));
    }
}

}  // namespace verdane
