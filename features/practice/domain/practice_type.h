#pragma once
// The two kinds of practice: the six-period journal ("six_times_book") and a
// custom practice ("custom_practice").
#include <QString>

namespace verdane {

enum class PracticeType { standard, custom };

// The wire text of a practice type.
QString practiceTypeWireText(PracticeType type);
// "six_times_book" or "custom_practice"; any other text throws StateError "No element".
PracticeType parsePracticeType(const QString& wireText);

}  // namespace verdane
