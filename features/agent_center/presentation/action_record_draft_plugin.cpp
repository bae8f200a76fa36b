/*
 * Gives the action-record draft plugin its displayed name, description and the shared assistant
 * icon; both texts are fixed Chinese literals.
 */
#include "features/agent_center/presentation/action_record_draft_plugin.h"

namespace verdane {

QString ActionRecordDraftPlugin::name() const { return QStringLiteral("行为记录助手"); }
QString ActionRecordDraftPlugin::description() const {
    return QStringLiteral("通过用户的一句话（输入的“行为内容”），一键补全需要填写的信息");
}
VerdaneIcon ActionRecordDraftPlugin::icon() const { return verdaneAssistantIcon; }

}  // namespace verdane
