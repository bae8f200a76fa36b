#include "features/agent_center/presentation/agent_plugin.h"

namespace verdane {
namespace {

constexpr VerdaneIcon chatBubbleIcon{0xE0CB};
constexpr VerdaneIcon localCafeIcon{0xEB44};

}  // namespace

QString SingleActionAnalysisPlugin::name() const { return QStringLiteral("vudo家"); }
QString SingleActionAnalysisPlugin::description() const {
    return QStringLiteral("使用AI智能体分析朋友的单个行为，流式返回真诚温暖的感恩与随喜回复");
}
VerdaneIcon SingleActionAnalysisPlugin::icon() const { return chatBubbleIcon; }

QString DailySummaryPlugin::name() const { return QStringLiteral("zavo"); }
QString DailySummaryPlugin::description() const {
    return QStringLiteral("使用AI智能体总结分析您今天的所有行为记录，提供深度洞察和践行建议");
}
VerdaneIcon DailySummaryPlugin::icon() const { return localCafeIcon; }

QString ActionRecordDraftPlugin::name() const { return QStringLiteral("行为记录助手"); }
QString ActionRecordDraftPlugin::description() const {
    return QStringLiteral("通过用户的一句话（输入的“行为内容”），一键补全需要填写的信息");
}
VerdaneIcon ActionRecordDraftPlugin::icon() const { return verdaneAssistantIcon; }

}  // namespace verdane
