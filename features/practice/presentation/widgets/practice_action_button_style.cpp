#include "features/practice/presentation/widgets/practice_action_button_style.h"

#include "core/theme/app_theme.h"

#include <QAbstractButton>

#include <algorithm>

namespace verdane {

QString PracticeActionButtonStyle::styleSheet() const {
    // A style sheet's min-width and min-height bound the box inside the padding (and
    // replace the widget's own minimum when it is polished): the 48 × 48 of the whole
    // button is written as what is left of it inside the padding.
    QString rules = QStringLiteral("border-radius: %1px; padding: %2px %3px %4px %5px; min-width: %6px; min-height: %7px;")
                        .arg(radius)
                        .arg(padding.top())
                        .arg(padding.right())
                        .arg(padding.bottom())
                        .arg(padding.left())
                        .arg(std::max(0, minimumSize.width() - padding.left() - padding.right()))
                        .arg(std::max(0, minimumSize.height() - padding.top() - padding.bottom()));
    if (!borderLine) {
        rules += QStringLiteral(" border: none;");
    }
    return QStringLiteral("QPushButton, QToolButton { %1 }").arg(rules);
}

void PracticeActionButtonStyle::applyTo(QAbstractButton* button) const {
    button->setProperty("practiceActionButton", true);
    button->setStyleSheet(styleSheet());
    button->setMinimumSize(minimumSize);
}

PracticeActionButtonStyle practiceActionButtonStyle(const QWidget* context) {
    PracticeActionButtonStyle style;
    if (AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass) {
        style.superellipse = true;
        style.radius = 20;
        style.borderLine = false;
    }
    return style;
}

}  // namespace verdane
