#include "features/practice/presentation/widgets/practice_action_button_style.h"

#include "core/theme/app_theme.h"

#include <QAbstractButton>

namespace verdane {

QString PracticeActionButtonStyle::styleSheet() const {
    QString rules = QStringLiteral("border-radius: %1px; padding: %2px %3px %4px %5px; min-width: %6px; min-height: %7px;")
                        .arg(radius)
                        .arg(padding.top())
                        .arg(padding.right())
                        .arg(padding.bottom())
                        .arg(padding.left())
                        .arg(minimumSize.width())
                        .arg(minimumSize.height());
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
