/*
 * Joins fixed pieces with the ids exactly as given, so equal arguments give equal keys: user u1
 * and plugin p1 make user_u1_plugin_p1_enabled.
 */
#include "features/plugins/domain/plugin_storage_keys.h"

namespace verdane::plugin_storage_keys {

QString switchKey(const QString& userId, const QString& pluginId) {
    return QStringLiteral("user_") + userId + QStringLiteral("_plugin_") + pluginId + QStringLiteral("_enabled");
}

QString practiceModeKey(const QString& userId) {
    return QStringLiteral("user_") + userId + QStringLiteral("_practice_home_mode");
}

QString legacySwitchKey(const QString& pluginId) {
    return QStringLiteral("plugin_") + pluginId + QStringLiteral("_enabled");
}

}  // namespace verdane::plugin_storage_keys
