/*
 * Answers typed reads, writes, removals and key checks from the preferences store, as coroutines.
 * A read picks the store's getter by the requested kind and lifts the answer into a variant; a
 * write first turns the variant into the store's own value type. Reads and key checks finish
 * without suspending, while writes and removals await the task the store returns. Each operation
 * catches whatever is thrown inside it, so a refusal raised by the helpers is wrapped just like a
 * store failure.
 */
#include "core/storage/shared_preferences_storage_service.h"

#include "core/error/app_exceptions.h"
#include "core/storage/preferences_store.h"

namespace verdane {
namespace {

// The message joins operation, key and cause: a failed read of "app_theme_preset" gives "Failed to
// get value for key: app_theme_preset. Error: " and the cause's text.
CacheException failure(const char* what, const QString& key, std::exception_ptr error) {
    return CacheException(QString::fromLatin1(what) + key + QStringLiteral(". Error: ") + errorText(error));
}

UnsupportedError unsupported(const QString& typeName) {
    return UnsupportedError(QStringLiteral("Type ") + typeName + QStringLiteral(" is not supported"));
}

template <typename T>
std::optional<StorageValue> lift(std::optional<T> value) {
    // An absent key must stay nullopt: a variant holding a default value would look like a stored
    // one.
    if (!value) {
        return std::nullopt;
    }
    return StorageValue(std::move(*value));
}

std::optional<StorageValue> readTyped(const PreferencesStore& store, const QString& key, const StorageType& type) {
    switch (type.kind) {
        case StorageKind::text:
            return lift(store.getString(key));
        case StorageKind::integer:
            return lift(store.getInt(key));
        case StorageKind::real:
            return lift(store.getDouble(key));
        case StorageKind::boolean:
            return lift(store.getBool(key));
        case StorageKind::textList:
            return lift(store.getStringList(key));
        case StorageKind::unsupported:
            // Leaves the switch for the throw below, which getValue then wraps.
            break;
    }
    throw unsupported(type.name);
}

std::optional<PreferencesStore::Value> storable(const StorageValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<PreferencesStore::Value> {
            // The branch is chosen at compile time for each alternative, so the store's value type
            // is never built from an unsupported one. Here nullopt means refused, not absent.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, UnsupportedStorageValue>) {
                return std::nullopt;
            } else {
                return PreferencesStore::Value(v);
            }
        },
        value);
}

}  // namespace

SharedPreferencesStorageService::SharedPreferencesStorageService(std::shared_ptr<PreferencesStore> preferences)
    : preferences_(std::move(preferences)) {}

QCoro::Task<std::optional<StorageValue>> SharedPreferencesStorageService::getValue(QString key, StorageType type) {
    try {
        co_return readTyped(*preferences_, key, type);
    } catch (...) {
        throw failure("Failed to get value for key: ", key, std::current_exception());
    }
}

QCoro::Task<> SharedPreferencesStorageService::setValue(QString key, StorageValue value) {
    try {
        std::optional<PreferencesStore::Value> stored = storable(value);
        if (!stored) {
            // std::get cannot fail here, since storable gives nullopt for this alternative alone.
            throw unsupported(std::get<UnsupportedStorageValue>(value).typeName);
        }
        auto writing = preferences_->setValue(key, std::move(*stored));
        // The key is a by-value parameter kept in the coroutine frame, so the message can still
        // use it after the suspension.
        co_await std::move(writing);
    } catch (...) {
        throw failure("Failed to set value for key: ", key, std::current_exception());
    }
}

QCoro::Task<> SharedPreferencesStorageService::remove(QString key) {
    try {
        auto removing = preferences_->remove(key);
        co_await std::move(removing);
    } catch (...) {
        throw failure("Failed to remove key: ", key, std::current_exception());
    }
}

QCoro::Task<bool> SharedPreferencesStorageService::containsKey(QString key) {
    try {
        co_return preferences_->containsKey(key);
    } catch (...) {
        throw failure("Failed to check key: ", key, std::current_exception());
    }
}

}  // namespace verdane
