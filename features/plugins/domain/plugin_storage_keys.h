#pragma once
// Where a user's plugin switches are stored in the key-value store.
#include <QString>

namespace verdane::plugin_storage_keys {

// "user_" + uid + "_plugin_" + id + "_enabled": one plugin's switch.
QString switchKey(const QString& userId, const QString& pluginId);
// "user_" + uid + "_practice_home_mode": "STANDARD" or "CUSTOM", the practice variant that is on.
QString practiceModeKey(const QString& userId);
// "plugin_" + id + "_enabled": the older switch shared by every user; only ever deleted.
QString legacySwitchKey(const QString& pluginId);

inline const QString standardPracticeMode = QStringLiteral("STANDARD");
inline const QString customPracticeMode = QStringLiteral("CUSTOM");

}  // namespace verdane::plugin_storage_keys
