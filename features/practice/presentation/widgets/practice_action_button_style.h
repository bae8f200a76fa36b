#pragma once
// The look of the outlined and filled action buttons of the practice
// screens: a rounded rectangle (radius 12) on the classic presets, a
// continuous corner (radius 20) without a border line on the liquid-glass
// presets; 20 x 12 of padding and at least 48 x 48. Everything else is the
// theme's button style.
#include <QMargins>
#include <QSize>
#include <QString>

class QAbstractButton;
class QWidget;

namespace verdane {

struct PracticeActionButtonStyle {
    // The continuous corner of the glass presets; a style sheet draws it as a
    // circular arc of the same radius, as the theme's own buttons are drawn.
    bool superellipse = false;
    double radius = 12;
    // Whether the style keeps the theme's border line (outlined buttons).
    bool borderLine = true;
    QMargins padding{20, 12, 20, 12};
    QSize minimumSize{48, 48};

    // The button's own style sheet rules.
    QString styleSheet() const;
    // Gives `button` this style; the theme's colours stay.
    void applyTo(QAbstractButton* button) const;
};

PracticeActionButtonStyle practiceActionButtonStyle(const QWidget* context);

}  // namespace verdane
