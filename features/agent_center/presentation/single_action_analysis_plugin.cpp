/*
 * Returns the fixed Chinese name and description of the single-action analysis plugin and its
 * constant icon; these getters hold no state and ignore the app's language.
 */
#include "features/agent_center/presentation/single_action_analysis_plugin.h"

namespace verdane {
namespace {

constexpr VerdaneIcon chatBubbleIcon{0xE0CB};

}  // namespace

QString SingleActionAnalysisPlugin::name() const { return QStringLiteral("vudo家"); }
QString SingleActionAnalysisPlugin::description() const {
    return QStringLiteral("使用AI智能体分析朋友的单个行为，流式返回真诚温暖的感恩与随喜回复");
}
VerdaneIcon SingleActionAnalysisPlugin::icon() const { return chatBubbleIcon; }

}  // namespace verdane
