/*
 * Maps a practice type to its wire text and its plugin id, and back. The reverse lookups try the
 * types through the forward functions, so the texts are written once. A new type needs a place in
 * both forward conditionals, where anything but standard counts as custom, and in both loops.
 */
#include "features/practice/domain/practice_type.h"

#include "core/error/platform_errors.h"
#include "features/plugins/domain/app_plugin.h"

namespace verdane {

QString practiceTypeWireText(PracticeType type) {
    return type == PracticeType::standard ? QStringLiteral("STANDARD") : QStringLiteral("CUSTOM");
}

PracticeType parsePracticeType(const QString& wireText) {
    for (const PracticeType type : {PracticeType::standard, PracticeType::custom}) {
        if (practiceTypeWireText(type) == wireText) {
            return type;
        }
    }
    throw StateError(QStringLiteral("No element"));
}

QString practicePluginId(PracticeType type) {
    return type == PracticeType::standard ? plugin_ids::sixTimesBook : plugin_ids::customPractice;
}

std::optional<PracticeType> practiceTypeOfPlugin(const QString& pluginId) {
    for (const PracticeType type : {PracticeType::standard, PracticeType::custom}) {
        if (practicePluginId(type) == pluginId) {
            return type;
        }
    }
    return std::nullopt;
}

}  // namespace verdane
