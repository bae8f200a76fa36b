/*
 * Supplies the read-aloud plugin's description and icon, both fixed values.
 */
#include "plugins/read_aloud/read_aloud_plugin.h"

namespace verdane {

QString ReadAloudPlugin::description() const { return QStringLiteral("用系统语音或下载的语音包朗读文字"); }

// record_voice_over
VerdaneIcon ReadAloudPlugin::icon() const { return VerdaneIcon{0xE91F}; }

}  // namespace verdane
