/*
 * Names the type a stored value holds, for messages such as the mismatch error in
 * StorageService::get.
 */
#include "core/storage/storage_value.h"

namespace verdane {

QString storageValueTypeName(const StorageValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, UnsupportedStorageValue>) {
                // The wrapper's own type would tell the reader nothing.
                return v.typeName;
            } else {
                return storageTypeName<V>();
            }
        },
        value);
}

}  // namespace verdane
