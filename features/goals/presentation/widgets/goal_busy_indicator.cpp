/*
 * Draws a three-quarter ring whose start angle follows a looping animation. The animation runs
 * only between the show and hide events, so a hidden indicator causes no repaints.
 */
#include "features/goals/presentation/widgets/goal_busy_indicator.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace verdane {

GoalBusyIndicator::GoalBusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), spin_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("goal-busy-indicator"));
    setFixedSize(diameter, diameter);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void GoalBusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    spin_->start();
}

void GoalBusyIndicator::hideEvent(QHideEvent* event) {
    spin_->stop();
    QWidget::hideEvent(event);
}

void GoalBusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Never thinner than 2: a diameter of 28 gives 2.8, one of 15 gives 2.
    const double stroke = std::max(2.0, diameter_ / 10.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(appThemeAccentColor(this), stroke, Qt::SolidLine, Qt::RoundCap));
    const double angle = spin_->currentValue().toDouble();
    // drawArc counts sixteenths of a degree, anticlockwise when positive. The negated angle turns
    // the ring clockwise: 90 degrees becomes -1440.
    painter.drawArc(ring, int(-angle * 16), 270 * 16);
}

}  // namespace verdane
