#include "core/widgets/controls/app_track_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace verdane {

AppTrackSlider::AppTrackSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

int AppTrackSlider::valueAt(QPoint point) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The thumb's centre runs from half a thumb inside the groove's start to half a thumb inside its end.
    const int span = groove.width() - handle.width();
    const int offset = point.x() - groove.x() - handle.width() / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(offset, 0, std::max(span, 0)),
                                           std::max(span, 1), option.upsideDown);
}

void AppTrackSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    held_ = true;
    // Moved before it counts as pressed, so that listeners of sliderPressed read the value under the press.
    setSliderPosition(valueAt(event->position().toPoint()));
    setSliderDown(true);
    event->accept();
}

void AppTrackSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!held_) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    setSliderPosition(valueAt(event->position().toPoint()));
    event->accept();
}

void AppTrackSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!held_ || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    held_ = false;
    setSliderDown(false);
    event->accept();
}

}  // namespace verdane
