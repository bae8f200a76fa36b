#pragma once
// The current user's plugin switches: plugin id to enabled flag. An id that
// is not in the map counts as switched off.
#include "core/di/state_notifier.h"

#include <QMap>
#include <QString>

namespace verdane {

using PluginSwitches = QMap<QString, bool>;

class PluginController : public StateNotifier<PluginSwitches> {
public:
    explicit PluginController(PluginSwitches initial = {}) : StateNotifier(std::move(initial)) {}

    bool isEnabled(const QString& pluginId) const { return state().value(pluginId, false); }
};

}  // namespace verdane
