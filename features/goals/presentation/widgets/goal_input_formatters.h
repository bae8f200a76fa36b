#pragma once
// The edit filters of the goal and custom-seed forms. Lengths count UTF-16
// code units of the text as typed (a character outside the Basic
// Multilingual Plane counts twice); an edit whose result breaks a rule is
// refused whole.
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace verdane {

// A goal name of at most 50 units; emoji are allowed.
struct GoalNameInputFormatter {
    static constexpr int maxLength = 50;
    static bool accepts(const QString& text);
    static void apply(QLineEdit* field);
};

// A goal description of at most 100 units without emoji.
struct GoalDescriptionInputFormatter {
    static constexpr int maxLength = 100;
    static bool accepts(const QString& text);
    static void apply(QPlainTextEdit* field);
};

// A custom seed name (either side of the pair) of at most 30 units.
struct CustomSeedNameInputFormatter {
    static constexpr int maxLength = 30;
    static bool accepts(const QString& text);
    static void apply(QLineEdit* field);
};

}  // namespace verdane
