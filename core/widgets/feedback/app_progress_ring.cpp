/*
 * Draws a three-quarter arc that turns once a second, with the animation started by the show event
 * and stopped by the hide event.
 */
#include "core/widgets/feedback/app_progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>

namespace verdane {

AppProgressRing::AppProgressRing(int size, double stroke, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), turn_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_->setStartValue(0);
    turn_->setEndValue(360);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toInt();
        update();
    });
}

void AppProgressRing::setColor(QColor color) {
    color_ = color;
    update();
}

void AppProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_.value_or(palette().color(QPalette::ButtonText)), stroke_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen plus one pixel keeps the stroke inside the widget: size 20 with stroke 2 gives
    // an inset of 2 and a 16 px square.
    const double inset = stroke_ / 2 + 1;
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start angle
    // turns the ring clockwise.
    painter.drawArc(QRectF(inset, inset, size_ - 2 * inset, size_ - 2 * inset), -angle_ * 16, 270 * 16);
}

void AppProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_->start();
}

void AppProgressRing::hideEvent(QHideEvent* event) {
    turn_->stop();
    QWidget::hideEvent(event);
}

}  // namespace verdane
