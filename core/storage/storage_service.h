#pragma once
// The application's interface to small persistent values. Callers use the
// typed templates; implementations provide the value-level operations.
//
//   co_await storage->set(QStringLiteral("app_theme_preset"), QStringLiteral("dark"));
//   std::optional<QString> preset = co_await storage->get<QString>(QStringLiteral("app_theme_preset"));
#include "core/error/platform_errors.h"
#include "core/storage/storage_value.h"

#include <QCoroTask>

#include <optional>

namespace verdane {

class StorageService {
public:
    virtual ~StorageService() = default;

    // The stored value of type T, or nullopt when the key is absent.
    template <typename T>
    QCoro::Task<std::optional<T>> get(QString key) {
        auto reading = getValue(std::move(key), StorageType::of<T>());
        std::optional<StorageValue> value = co_await std::move(reading);
        if (!value) {
            co_return std::nullopt;
        }
        if constexpr (StorableType<T>) {
            if (const T* typed = std::get_if<T>(&*value)) {
                co_return *typed;
            }
        }
        throw StateError(QStringLiteral("Storage answered a ") + storageValueTypeName(*value) +
                         QStringLiteral(" for a ") + storageTypeName<T>());
    }

    template <typename T>
    QCoro::Task<> set(QString key, T value) {
        return setValue(std::move(key), toStorageValue(std::move(value)));
    }
    QCoro::Task<> set(QString key, const char* value) { return setValue(std::move(key), QString::fromUtf8(value)); }
    QCoro::Task<> set(QString key, int value) { return setValue(std::move(key), qint64(value)); }

    // Removing an absent key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<bool> containsKey(QString key) = 0;

    // Value-level forms of get and set.
    virtual QCoro::Task<std::optional<StorageValue>> getValue(QString key, StorageType type) = 0;
    virtual QCoro::Task<> setValue(QString key, StorageValue value) = 0;
};

}  // namespace verdane
