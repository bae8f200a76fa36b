/*
 * Paints an image at a zoom factor and pan offset, both changed by wheel, keys and dragging. The
 * state is scale_, where 1.0 means fitted to the view, and offset_, the distance from the view's
 * centre to the image's centre. The painted rectangle is derived from these two and the widget's
 * current size on each paint. Zooming and panning pass through clampOffset() before a repaint is
 * requested.
 */
#include "features/verdane/presentation/widgets/zoomable_image_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace verdane {

ZoomableImageView::ZoomableImageView(QImage image, double minimumScale, double maximumScale,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      image_(std::move(image)),
      minimum_(minimumScale),
      maximum_(maximumScale),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("zoomable-image-view"));
    // Key events arrive only with keyboard focus; this policy lets the view take it by click or
    // Tab.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Empty for a null image or a view without area. A 400x200 image in an 800x600 view gives 800x400
// at (0, 100).
QRectF ZoomableImageView::fittedRect() const {
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        return {};
    }
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF ZoomableImageView::imageRect() const {
    const QRectF fitted = fittedRect();
    const QSizeF shown = fitted.size() * scale_;
    const QPointF centre = QRectF(rect()).center() + offset_;
    return QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

void ZoomableImageView::zoomBy(double factor, std::optional<QPointF> about) {
    // std::clamp requires minimum_ <= maximum_.
    const double next = std::clamp(scale_ * factor, minimum_, maximum_);
    if (next == scale_) {
        return;
    }
    // Keep the point under `about` where it is.
    const QPointF anchor = about.value_or(QRectF(rect()).center());
    const QPointF centre = QRectF(rect()).center() + offset_;
    // Uses the old scale_, so it must run before the assignment below. Going from 1 to 2 with the
    // anchor 100 right of the view's centre and no pan gives an offset of -100.
    offset_ = anchor + (centre - anchor) * (next / scale_) - QRectF(rect()).center();
    scale_ = next;
    clampOffset();
    update();
}

void ZoomableImageView::clampOffset() {
    // The image may not be pushed further than the part that overflows the view.
    const QSizeF shown = fittedRect().size() * scale_;
    // An image shown 1000 wide in an 800 wide view may shift 100 either way; one that fits gets 0
    // and is centred.
    const double maxX = std::max(0.0, (shown.width() - width()) / 2);
    const double maxY = std::max(0.0, (shown.height() - height()) / 2);
    offset_.setX(std::clamp(offset_.x(), -maxX, maxX));
    offset_.setY(std::clamp(offset_.y(), -maxY, maxY));
}

void ZoomableImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), image_);
}

void ZoomableImageView::wheelEvent(QWheelEvent* event) {
    // A delta of 120 is one notch of a common wheel; finer devices give fractions, and 240 zooms
    // by 1.44.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        zoomBy(std::pow(1.2, steps), event->position());
    }
    event->accept();
}

void ZoomableImageView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomBy(1.25);
            break;
        case Qt::Key_Minus:
            zoomBy(1 / 1.25);
            break;
        case Qt::Key_0:
            scale_ = std::clamp(1.0, minimum_, maximum_);
            offset_ = {};
            update();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const double step = 48;
            const int key = event->key();
            // The image moves against the arrow: Left shifts it right, revealing more of its left
            // side.
            offset_ += QPointF(key == Qt::Key_Left    ? step
                               : key == Qt::Key_Right ? -step
                                                      : 0,
                               key == Qt::Key_Up     ? step
                               : key == Qt::Key_Down ? -step
                                                     : 0);
            clampOffset();
            update();
            break;
        }
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->position();
    offsetAtPress_ = offset_;
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    const QPointF moved = event->position() - pressAt_;
    // A move of (3, 3) still counts as a click, (4, 3) starts a drag. Once set, dragging_ stays
    // until the next press, even if the pointer returns.
    if (!dragging_ && moved.manhattanLength() > 6) {
        dragging_ = true;
    }
    if (dragging_) {
        // Measured from the press, not the previous event, so clamping along the way adds no
        // drift.
        offset_ = offsetAtPress_ + moved;
        clampOffset();
        update();
    }
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    if (!dragging_ && onTap_) {
        onTap_();
    }
}

}  // namespace verdane
