/*
 * Adapts the storage service to the single set function of the preference store, choosing the
 * stored type from the variant's own type.
 */
#include "core/theme/app_preference_store.h"

#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"

namespace verdane {
namespace {

// The parameters are taken by value because they must outlive the suspension; references could
// dangle by then.
QCoro::Task<> setStored(std::shared_ptr<StorageService> storage, QString key, QVariant value) {
    // Just a real bool is stored as a truth value. Other types become text, so an int 5 is written
    // as "5".
    if (value.typeId() == QMetaType::Bool) {
        auto saving = storage->set(std::move(key), value.toBool());
        co_await std::move(saving);
    } else {
        auto saving = storage->set(std::move(key), value.toString());
        co_await std::move(saving);
    }
}

}  // namespace

std::shared_ptr<AppPreferenceStore> AppPreferenceStore::over(std::shared_ptr<StorageService> storage) {
    auto store = std::make_shared<AppPreferenceStore>();
    store->set = [storage](QString key, QVariant value) {
        return setStored(storage, std::move(key), std::move(value));
    };
    return store;
}

const Provider<AppPreferenceStore> appPreferenceStoreProvider{
    "appPreferenceStoreProvider", [](Ref& ref) { return AppPreferenceStore::over(ref.read(storageServiceProvider)); }};

}  // namespace verdane
