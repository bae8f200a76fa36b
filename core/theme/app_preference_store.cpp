#include "core/theme/app_preference_store.h"

#include "core/error/platform_errors.h"

namespace verdane {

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
