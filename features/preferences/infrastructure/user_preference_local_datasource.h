#pragma once
// A user's preferences as one JSON array under "user_" + uid +
// "_user_preferences" in the key-value store: at most one entry per key, in
// the order the keys were first stored. Writes run one at a time, each
// reading and rewriting the whole array, so overlapping writes all land.
#include "core/storage/operation_chain.h"
#include "features/preferences/domain/user_preference.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace verdane {

class StorageService;

class UserPreferenceLocalDatasource {
public:
    virtual ~UserPreferenceLocalDatasource() = default;
    virtual QCoro::Task<QList<UserPreference>> getCachedPreferences() = 0;
    virtual QCoro::Task<std::optional<UserPreference>> getCachedPreference(QString key) = 0;
    virtual QCoro::Task<> cachePreference(UserPreference preference) = 0;
};

class UserPreferenceLocalDatasourceImpl : public UserPreferenceLocalDatasource,
                                          public std::enable_shared_from_this<UserPreferenceLocalDatasourceImpl> {
public:
    UserPreferenceLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId);

    // Failures throw CacheException "Failed to get cached preferences: " + error.
    QCoro::Task<QList<UserPreference>> getCachedPreferences() override;
    // The first entry with the key; failures throw CacheException
    // "Failed to get cached preference for key " + key + ": " + error.
    QCoro::Task<std::optional<UserPreference>> getCachedPreference(QString key) override;
    // Replaces the entry of the same key in place, or appends; failures throw
    // CacheException "Failed to cache preference: " + error.
    QCoro::Task<> cachePreference(UserPreference preference) override;

    const QString& storageKey() const { return key_; }

private:
    QCoro::Task<QList<UserPreference>> readAll();

    std::shared_ptr<StorageService> storage_;
    QString key_;
    OperationChain writes_;
};

}  // namespace verdane
