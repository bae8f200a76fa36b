#pragma once
// The StorageService the application uses. Sign-in secrets ("access_token",
// "refresh_token" and every "verdane.auth.v146." key) go to the protected
// store; all other keys pass unchanged to the plain service. Protected
// operations run one at a time in issue order; values read are remembered
// until written or removed (document keys until the document lock is next
// taken). Secrets an earlier version left in the plain store move over on
// first read.
#include "core/platform/file_lock.h"
#include "core/storage/operation_chain.h"
#include "core/storage/storage_service.h"

#include <QSet>

#include <map>
#include <memory>
#include <type_traits>

namespace verdane {

class ProtectedKeyValueStore;

namespace detail {
template <typename T>
struct TaskResult;
template <typename T>
struct TaskResult<QCoro::Task<T>> {
    using type = T;
};
}  // namespace detail

class ProtectedStorageService : public StorageService {
public:
    static inline const QString documentKeyPrefix = QStringLiteral("verdane.auth.v146.");
    static bool isProtectedKey(const QString& key);
    // "verdane-auth.lock" in the application-support folder.
    static QString documentLockPath();

    ProtectedStorageService(std::shared_ptr<StorageService> plain, std::shared_ptr<ProtectedKeyValueStore> store);

    QCoro::Task<std::optional<StorageValue>> getValue(QString key, StorageType type) override;
    QCoro::Task<> setValue(QString key, StorageValue value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<bool> containsKey(QString key) override;

    // Runs `action` (returning a QCoro::Task) while holding the lock file that
    // excludes every other document operation, in this process and in others.
    // The lock is taken on a worker thread; the UI thread keeps running.
    template <typename Action>
    std::invoke_result_t<Action> withAuthDocumentLock(Action action) {
        auto locking = FileLock::acquire(documentLockPath());
        FileLock lock = co_await std::move(locking);
        forgetDocumentCache();
        auto running = action();
        if constexpr (std::is_void_v<typename detail::TaskResult<decltype(running)>::type>) {
            co_await std::move(running);
        } else {
            co_return co_await std::move(running);
        }
    }

private:
    QCoro::Task<std::optional<QString>> readProtected(QString key);
    QCoro::Task<std::optional<QString>> readOrMigrate(QString key);
    QCoro::Task<> writeProtected(QString key, QString value);
    QCoro::Task<> removeProtected(QString key);
    void forget(const QString& key);
    void forgetDocumentCache();

    std::shared_ptr<StorageService> plain_;
    std::shared_ptr<ProtectedKeyValueStore> store_;
    OperationChain chain_;
    std::map<QString, std::optional<QString>> cache_;
    QSet<QString> resolved_;
};

}  // namespace verdane
