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

struct AppPreferenceStore {
    std::function<QCoro::Task<>(QString key, QVariant value)> set;
};

// Unbound by default: writing fails with a StateError until start-up overrides it.
extern const Provider<AppPreferenceStore> appPreferenceStoreProvider;

}  // namespace verdane
