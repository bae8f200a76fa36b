#include "core/theme/app_preference_store.h"

#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"

namespace verdane {

std::shared_ptr<AppPreferenceStore> AppPreferenceStore::over(std::shared_ptr<StorageService> storage) {
    auto store = std::make_shared<AppPreferenceStore>();
    store->set = [storage](QString key, QVariant value) -> QCoro::Task<> {
        if (value.typeId() == QMetaType::Bool) {
            co_await storage->set(std::move(key), value.toBool());
        } else {
            co_await storage->set(std::move(key), value.toString());
        }
    };
    return store;
}

const Provider<AppPreferenceStore> appPreferenceStoreProvider{
    "appPreferenceStoreProvider", [](Ref& ref) { return AppPreferenceStore::over(ref.read(storageServiceProvider)); }};

}  // namespace verdane
