#pragma once
// Label colours under the theme's style sheet, which colours every label and
// leaves no room for a label's own palette: a view that colours a label gives
// it a rule of its own, or asks for the theme's secondary text colour.
#include <QColor>
#include <QLabel>
#include <QStyle>

namespace verdane {

// The rule that draws a label's text in `color`.
inline QString appLabelColorRule(const QColor& color) {
    return QStringLiteral("color: rgba(%1,%2,%3,%4);")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

inline void setAppLabelColor(QLabel* label, const QColor& color) { label->setStyleSheet(appLabelColorRule(color)); }

// Draws the label in the theme's secondary text colour (on-surface-variant),
// following every later preset change.
inline void setAppSecondaryText(QLabel* label) {
    label->setProperty("textRole", QStringLiteral("secondary"));
    if (label->testAttribute(Qt::WA_WState_Polished)) {
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

}  // namespace verdane
