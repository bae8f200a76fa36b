#pragma once
// The two kinds of practice: the six-period journal (standard) and a practice
// whose items the user configures (custom). Plans and entries carry the kind's
// wire text in their "type"; each kind has one practice plugin.
#include <QString>

#include <optional>

namespace verdane {

enum class PracticeType { standard, custom };

// "STANDARD" or "CUSTOM".
QString practiceTypeWireText(PracticeType type);
// The kind whose wire text is `wireText` (standard first); any other text throws StateError "No element".
PracticeType parsePracticeType(const QString& wireText);

// The plugin of the kind: "six_times_book" for standard, "custom_practice" for custom.
QString practicePluginId(PracticeType type);
// The kind of a practice plugin id; none for any other plugin.
std::optional<PracticeType> practiceTypeOfPlugin(const QString& pluginId);

}  // namespace verdane
