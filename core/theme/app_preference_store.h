#pragma once
// The one storage call the appearance preferences make: write a value under a
// key of the app's key-value store. The start-up binds it to the storage
// service; a failure is thrown as that service throws it.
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

// Unbound by default: writing fails with a StateError until start-up overrides it.
extern const Provider<AppPreferenceStore> appPreferenceStoreProvider;

}  // namespace verdane
