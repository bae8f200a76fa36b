/*
 * Sends a left press on the track straight to the value under the pointer, and leaves a press on
 * the handle to QSlider so that dragging works as usual. Both the hit test and the value use the
 * groove and handle rectangles of the current style.
 */
#include "features/settings/presentation/widgets/click_to_value_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace verdane {

ClickToValueSlider::ClickToValueSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

int ClickToValueSlider::valueAt(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels from half a handle inside one end of the groove to the other.
    const int span = groove.width() - handle.width();
    // Measured for the handle's left edge, so that its centre lands on x: with a groove from 0 to
    // 200 and a handle 20 wide, x = 100 gives position 90 of span 180, the middle. Positions
    // outside the span give the nearest end value.
    const int position = x - groove.x() - handle.width() / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), position, span, option.upsideDown);
}

void ClickToValueSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QSlider::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (handle.contains(event->position().toPoint())) {
        QSlider::mousePressEvent(event);
        return;
    }
    setValue(valueAt(event->position().toPoint().x()));
    event->accept();
}

}  // namespace verdane
