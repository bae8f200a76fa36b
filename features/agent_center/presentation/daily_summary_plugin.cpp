/*
 * Gives the daily-summary plugin its displayed name, description and an icon defined here by code
 * point; the texts are fixed literals.
 */
#include "features/agent_center/presentation/daily_summary_plugin.h"

namespace verdane {
namespace {

constexpr VerdaneIcon localCafeIcon{0xEB44};

}  // namespace

QString DailySummaryPlugin::name() const { return QStringLiteral("zavo"); }
QString DailySummaryPlugin::description() const {
    return QStringLiteral("使用AI智能体总结分析您今天的所有行为记录，提供深度洞察和践行建议");
}
VerdaneIcon DailySummaryPlugin::icon() const { return localCafeIcon; }

}  // namespace verdane
