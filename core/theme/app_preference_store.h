#pragma once
// The one storage call the appearance preferences make: write a value under a
// key of the app's key-value store. A failure is thrown as the storage
// service throws it.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

namespace verdane {

class StorageService;

struct AppPreferenceStore {
    std::function<QCoro::Task<>(QString key, QVariant value)> set;

    // Writes texts and truth values through the app's storage service.
    static std::shared_ptr<AppPreferenceStore> over(std::shared_ptr<StorageService> storage);
};

// Over the application's storage service.
extern const Provider<AppPreferenceStore> appPreferenceStoreProvider;

}  // namespace verdane
