#pragma once
// StorageService over the plain preferences store. Every failure, including a
// refused type and a stored value of another type, becomes a CacheException
// naming the operation and the key.
#include "core/storage/storage_service.h"

#include <memory>

namespace verdane {

class PreferencesStore;

class SharedPreferencesStorageService : public StorageService {
public:
    explicit SharedPreferencesStorageService(std::shared_ptr<PreferencesStore> preferences);

    QCoro::Task<std::optional<StorageValue>> getValue(QString key, StorageType type) override;
    QCoro::Task<> setValue(QString key, StorageValue value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<bool> containsKey(QString key) override;

    const std::shared_ptr<PreferencesStore>& preferences() const { return preferences_; }

private:
    std::shared_ptr<PreferencesStore> preferences_;
};

}  // namespace verdane
