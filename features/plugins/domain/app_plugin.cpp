/*
 * Answers two questions about plugin ids: whether a list holds one, and whether it is a practice
 * variant.
 */
#include "features/plugins/domain/app_plugin.h"

#include <algorithm>

namespace verdane {

bool containsPlugin(const AppPluginList& plugins, const QString& id) {
    // Null entries are skipped, and an empty list gives false.
    return std::any_of(plugins.begin(), plugins.end(),
                       [&](const auto& plugin) { return plugin && plugin->id() == id; });
}

bool isPracticePluginId(const QString& id) { return id == plugin_ids::sixTimesBook || id == plugin_ids::customPractice; }

}  // namespace verdane
