#include "core/theme/app_preference_store.h"

#include "core/error/platform_errors.h"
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
    "appPreferenceStoreProvider", [](Ref&) {
        auto store = std::make_shared<AppPreferenceStore>();
        store->set = [](QString key, QVariant) -> QCoro::Task<> {
            throw StateError(QStringLiteral("No key-value storage is bound for ") + key);
            co_return;
        };
        return store;
    }};

}  // namespace verdane
