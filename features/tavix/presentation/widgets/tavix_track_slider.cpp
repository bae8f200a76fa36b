#include "features/tavix/presentation/widgets/tavix_track_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace verdane {

TavixTrackSlider::TavixTrackSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

int TavixTrackSlider::valueAt(QPoint point) const {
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

void TavixTrackSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    tracking_ = true;
    // Moved before it counts as pressed, so that listeners of sliderPressed read the value under the press.
    setSliderPosition(valueAt(event->position().toPoint()));
    setSliderDown(true);
    event->accept();
}

void TavixTrackSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    setSliderPosition(valueAt(event->position().toPoint()));
    event->accept();
}

void TavixTrackSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!tracking_ || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    tracking_ = false;
    setSliderDown(false);
    event->accept();
}

}  // namespace verdane
