#pragma once
// The container's core storage entries. `sharedPreferencesProvider` has no
// builder of its own: main() gives the opened store as a start value.
#include "core/di/provider.h"

namespace verdane {

class PreferencesStore;
class ProtectedKeyValueStore;
class StorageService;

extern const Provider<PreferencesStore> sharedPreferencesProvider;
extern const Provider<ProtectedKeyValueStore> protectedKeyValueStoreProvider;
// A ProtectedStorageService over the preferences and the protected store.
extern const Provider<StorageService> storageServiceProvider;

}  // namespace verdane
