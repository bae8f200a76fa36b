/*
 * Supplies the id, description and icon of the practice plugin; of these only the id depends on
 * the type.
 */
#include "plugins/practice/practice_plugin.h"

namespace verdane {

QString PracticePlugin::id() const {
    return practicePluginId(type_);
}

QString PracticePlugin::description() const {
    return QStringLiteral("统一安排时间，交替践行多个计划。首页开关不影响计划与提醒。");
}

// event_note
VerdaneIcon PracticePlugin::icon() const { return VerdaneIcon{0xE616}; }

}  // namespace verdane
