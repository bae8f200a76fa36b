#pragma once
// Colours a label through a style sheet rule: under the theme's style sheet a
// label's own palette is not reliably kept, a rule of its own is.
#include <QColor>
#include <QLabel>

namespace verdane {

inline void setAppLabelColor(QLabel* label, const QColor& color) {
    label->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4);")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alphaF(), 0, 'f', 3));
}

}  // namespace verdane
