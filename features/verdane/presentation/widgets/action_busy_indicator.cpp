/*
 * Paints a three-quarter ring that turns once a second. A looping animation updates the angle and
 * requests a repaint, and it runs only between the show and hide events.
 */
#include "features/verdane/presentation/widgets/action_busy_indicator.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace verdane {

ActionBusyIndicator::ActionBusyIndicator(int diameter, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(std::move(color)), turn_(new QVariantAnimation(this)) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("progress"));
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    // -1 loops until stopped, so without the stop in hideEvent a hidden indicator would keep
    // ticking.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
}

void ActionBusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_->start();
}

void ActionBusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void ActionBusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 36 gives a stroke of 4; below 18 it stays at 2.
    const double stroke = std::max(2.0, diameter_ / 9.0);
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(color_.value_or(appThemeAccentColor(this)), stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign makes
    // the ring turn clockwise.
    painter.drawArc(box, int(-angle_ * 16), 270 * 16);
}

}  // namespace verdane
