/*
 * Checks one flag by its stored type as well as its value: the text "true" or the number 1 fails.
 */
#include "core/network/api/request_extra.h"

namespace verdane::requestExtra {

bool holdsBool(const QVariantMap& extra, const QString& key, bool expected) {
    const auto found = extra.constFind(key);
    return found != extra.constEnd() && found->typeId() == QMetaType::Bool && found->toBool() == expected;
}

}  // namespace verdane::requestExtra
