/*
 * Paints a fixed-height pill-shaped track and, over it, a second pill whose width is the clamped
 * share of the widget's width.
 */
#include "features/goals/presentation/widgets/goal_progress_bar.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace verdane {

GoalProgressBar::GoalProgressBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GoalProgressBar::setValue(double value, QColor color) {
    // Clamping keeps the filled pill inside the track: 1.3 is stored as 1.0, and value() returns
    // that.
    value_ = std::clamp(value, 0.0, 1.0);
    color_ = std::move(color);
    update();
}

void GoalProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath track;
    track.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(track, appThemeNeutralBorderColor(this));
    if (value_ > 0) {
        QPainterPath filled;
        // With a width of 120 and a value of 0.25 the fill is 30 wide; both pills take half the
        // height, 3, as corner radius.
        filled.addRoundedRect(QRectF(box.topLeft(), QSizeF(box.width() * value_, box.height())), box.height() / 2,
                              box.height() / 2);
        painter.fillPath(filled, color_);
    }
}

}  // namespace verdane
