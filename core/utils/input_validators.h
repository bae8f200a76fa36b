#pragma once
// Checks of a goal's name and description, with the message to show under the
// field. Messages follow the current message table, named by its locale
// ("zh" and "zh_CN" simplified, "zh_TW" traditional, anything else English).
#include <QString>

#include <optional>

namespace verdane {

struct InputValidators {
    static std::optional<QString> validateGoalName(const std::optional<QString>& text, const QString& localeName);
    static std::optional<QString> validateGoalDescription(const std::optional<QString>& text,
                                                          const QString& localeName);
    // Whether any code point of the text lies in one of the emoji ranges.
    static bool containsEmoji(const QString& text);
};

}  // namespace verdane
