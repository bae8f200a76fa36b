/*
 * Sends the two token keys and the keys with the document prefix to store_, and passes all others
 * through to plain_. Protected operations take turns on chain_, so each one finishes with both
 * stores and the cache before the next begins. A protected value still found in plain_ is moved
 * over on its first read. Results are remembered in cache_ and resolved_ together, and failures of
 * these operations reach the caller as CacheException.
 */
#include "core/storage/protected_storage_service.h"

#include "core/error/app_exceptions.h"
#include "core/platform/app_folders.h"
#include "core/platform/settled.h"
#include "core/storage/protected_key_value_store.h"

#include <QDir>

namespace verdane {
namespace {

// Rethrows the error to learn its type. A CacheException is returned as it is, so its message is
// not wrapped twice; anything else gets the action, key and error text.
CacheException wrapped(const char* action, const QString& key, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CacheException& cache) {
        return cache;
    } catch (...) {
    }
    return CacheException(QStringLiteral("Failed to %1 protected value for key: %2. Error: %3")
                              .arg(QString::fromLatin1(action), key, errorText(error)));
}

CacheException notText(const QString& key, const QString& typeName) {
    return CacheException(QStringLiteral("Protected value for key ") + key + QStringLiteral(" must be a String, not ") +
                          typeName + QStringLiteral("."));
}

// For a non-void T the co_return makes this a coroutine, so the exception is held in the task and
// appears when the caller awaits it.
template <typename T>
QCoro::Task<T> failedTask(CacheException error) {
    throw error;
    if constexpr (!std::is_void_v<T>) {
        co_return T{};
    }
}

}  // namespace

bool ProtectedStorageService::isProtectedKey(const QString& key) {
    // The token names must match exactly, so "access_token_2" goes to the plain store; document
    // keys need only share the prefix.
    return key == QLatin1String("access_token") || key == QLatin1String("refresh_token") ||
           key.startsWith(documentKeyPrefix);
}

QString ProtectedStorageService::documentLockPath() {
    return QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("verdane-auth.lock"));
}

ProtectedStorageService::ProtectedStorageService(std::shared_ptr<StorageService> plain,
                                                 std::shared_ptr<ProtectedKeyValueStore> store)
    : plain_(std::move(plain)), store_(std::move(store)) {}

QCoro::Task<std::optional<StorageValue>> ProtectedStorageService::getValue(QString key, StorageType type) {
    if (!isProtectedKey(key)) {
        return plain_->getValue(std::move(key), std::move(type));
    }
    // Protected values exist only as text, so a request for another type is refused before either
    // store is touched.
    if (type.kind != StorageKind::text) {
        return failedTask<std::optional<StorageValue>>(notText(key, type.name));
    }
    auto reading = readProtected(std::move(key));
    // The lambda captures nothing and takes the task as a parameter. Parameters live in the
    // coroutine's own frame, whereas captures would be gone with the temporary lambda at the first
    // suspension.
    return [](QCoro::Task<std::optional<QString>> reading) -> QCoro::Task<std::optional<StorageValue>> {
        std::optional<QString> text = co_await std::move(reading);
        if (!text) {
            co_return std::nullopt;
        }
        co_return StorageValue(std::move(*text));
    }(std::move(reading));
}

QCoro::Task<> ProtectedStorageService::setValue(QString key, StorageValue value) {
    if (!isProtectedKey(key)) {
        return plain_->setValue(std::move(key), std::move(value));
    }
    auto* text = std::get_if<QString>(&value);
    if (text == nullptr) {
        return failedTask<void>(notText(key, storageValueTypeName(value)));
    }
    return writeProtected(std::move(key), std::move(*text));
}

QCoro::Task<> ProtectedStorageService::remove(QString key) {
    if (!isProtectedKey(key)) {
        return plain_->remove(std::move(key));
    }
    return removeProtected(std::move(key));
}

QCoro::Task<bool> ProtectedStorageService::containsKey(QString key) {
    if (!isProtectedKey(key)) {
        return plain_->containsKey(std::move(key));
    }
    // Presence is found by a full read, so this call can also migrate a plain value and fill the
    // cache.
    auto reading = readProtected(std::move(key));
    return [](QCoro::Task<std::optional<QString>> reading) -> QCoro::Task<bool> {
        std::optional<QString> text = co_await std::move(reading);
        co_return text.has_value();
    }(std::move(reading));
}

QCoro::Task<std::optional<QString>> ProtectedStorageService::readProtected(QString key) {
    // Joining before the first co_await fixes this call's place in the queue. The turn lasts until
    // the coroutine ends, by return or exception, and then lets the next operation in.
    OperationChain::Turn turn = chain_.join();
    auto ready = turn.ready();
    co_await std::move(ready);
    // resolved_ tells "known to be absent" from "not looked up yet": in the first case the key is
    // in the set and its cached value is nullopt.
    if (resolved_.contains(key)) {
        // A copy first: this compiler moves from an lvalue given to co_return, which emptied the cache.
        const std::optional<QString> cached = cache_[key];
        co_return cached;
    }
    // A failed read is not remembered: the next call reads the stores again,
    // so one transient failure does not last until the key is next written.
    try {
        auto reading = readOrMigrate(key);
        std::optional<QString> value = co_await std::move(reading);
        cache_[key] = value;
        resolved_.insert(key);
        co_return value;
    } catch (...) {
        throw wrapped("read", key, std::current_exception());
    }
}

// Must be called by the holder of the turn and must not join chain_ itself, or it would wait for
// its own caller.
QCoro::Task<std::optional<QString>> ProtectedStorageService::readOrMigrate(QString key) {
    auto reading = store_->read(key);
    std::optional<QString> secured = co_await std::move(reading);
    if (!secured) {
        auto plainReading = plain_->get<QString>(key);
        std::optional<QString> legacy = co_await std::move(plainReading);
        if (!legacy) {
            co_return std::nullopt;
        }
        // The secure copy is written before the plain one is removed. If the write fails, the
        // plain value is still there; if the removal fails, both exist and the next read finds the
        // secured one and deletes the leftover below.
        auto writing = store_->write(key, *legacy);
        co_await std::move(writing);
        auto removing = plain_->remove(key);
        co_await std::move(removing);
        co_return legacy;
    }
    // The secured value wins over a plain copy, which is deleted without being compared.
    auto checking = plain_->containsKey(key);
    if (co_await std::move(checking)) {
        auto removing = plain_->remove(key);
        co_await std::move(removing);
    }
    co_return secured;
}

QCoro::Task<> ProtectedStorageService::writeProtected(QString key, QString value) {
    OperationChain::Turn turn = chain_.join();
    auto ready = turn.ready();
    co_await std::move(ready);
    try {
        auto writing = store_->write(key, value);
        co_await std::move(writing);
        auto removing = plain_->remove(key);
        co_await std::move(removing);
        // Cached only once the value is stored and the plain copy is gone, so an entry never runs
        // ahead of the stores.
        cache_[key] = value;
        resolved_.insert(key);
    } catch (...) {
        // A failure may come before or after the secure store changed, so the old cached value can
        // no longer be relied on; the next read asks the stores.
        forget(key);
        throw wrapped("write", key, std::current_exception());
    }
}

QCoro::Task<> ProtectedStorageService::removeProtected(QString key) {
    OperationChain::Turn turn = chain_.join();
    auto ready = turn.ready();
    co_await std::move(ready);
    // settled() turns a failure into a result, so the plain copy is removed even when the secure
    // removal fails. Were it left behind, a later read would migrate it back.
    auto deleting = settled(store_->remove(key));
    const Settled<void> deleted = co_await std::move(deleting);
    auto removing = settled(plain_->remove(key));
    const Settled<void> removed = co_await std::move(removing);
    // When both removals fail, the secure store's error is the one reported.
    const std::exception_ptr first = deleted.error ? deleted.error : removed.error;
    if (first) {
        forget(key);
        throw wrapped("remove", key, first);
    }
    // Absence is remembered too, so the next read returns nullopt without asking either store.
    cache_[key] = std::nullopt;
    resolved_.insert(key);
}

// Both containers must change together: a key left in resolved_ alone would make readProtected()
// report a stored value as absent.
void ProtectedStorageService::forget(const QString& key) {
    cache_.erase(key);
    resolved_.remove(key);
}

// Drops only the document entries, so their next read goes to the stores; cached tokens stay.
void ProtectedStorageService::forgetDocumentCache() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->first.startsWith(documentKeyPrefix)) {
            // resolved_ comes first because the erase destroys the key that it->first refers to.
            // The erase returns the next entry, so the loop advances by itself only in the other
            // branch.
            resolved_.remove(it->first);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace verdane
