/*
 * Wires the storage layers together: reading the service entry reads the preferences and the
 * protected store, then puts the protected service over the plain one.
 */
#include "core/storage/storage_providers.h"

#include "core/error/platform_errors.h"
#include "core/storage/platform_protected_key_value_store.h"
#include "core/storage/preferences_store.h"
#include "core/storage/protected_storage_service.h"
#include "core/storage/shared_preferences_storage_service.h"

namespace verdane {

// This builder only throws, so the start value has to be in place before storageServiceProvider is
// first read, as that reads this entry.
const Provider<PreferencesStore> sharedPreferencesProvider{
    "sharedPreferencesProvider", [](Ref&) -> std::shared_ptr<PreferencesStore> {
        throw UnimplementedError(QStringLiteral("SharedPreferences must be overridden in main()"));
    }};

const Provider<ProtectedKeyValueStore> protectedKeyValueStoreProvider{
    "protectedKeyValueStoreProvider", [](Ref&) { return std::make_shared<PlatformProtectedKeyValueStore>(); }};

const Provider<StorageService> storageServiceProvider{
    "storageServiceProvider", [](Ref& ref) {
        // The plain service is handed on to the protected one, so callers of this entry reach it
        // only through that layer.
        auto plain = std::make_shared<SharedPreferencesStorageService>(ref.read(sharedPreferencesProvider));
        return std::make_shared<ProtectedStorageService>(std::move(plain), ref.read(protectedKeyValueStoreProvider));
    }};

}  // namespace verdane
