#pragma once
// Regular expressions that must match a whole text. In Qt's expressions "$"
// also matches just before a final line feed, so "^[a-z]+$" accepts "abc\n";
// these are anchored at the very start and the very end of the text instead.
// scripts/check_anchored_patterns refuses the "^...$" form.
//
//   static const QRegularExpression digits = anchoredExpression("[0-9]+");
//   digits.match(text).hasMatch();   // false for "12\n"
#include <QRegularExpression>
#include <QString>

namespace verdane {

QRegularExpression anchoredExpression(const QString& pattern,
                                      QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

}  // namespace verdane
