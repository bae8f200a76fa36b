/*
 * Turns the left-button presses of a widget into a growing and fading circle. An event filter on
 * the owner calls press() and release(), which drive two animations: grow_ feeds growth_ and fade_
 * feeds opacity_, and each new value asks the canvas to repaint. The canvas then calls paint(),
 * which draws from these fields and changes none of them. A press is held until the button is
 * released or the pointer leaves the owner, and the circle stays active until the fade ends in
 * cancel(), which resets the state.
 */
#include "core/widgets/ripples/app_ink_ripple.h"

#include "core/theme/app_motion.h"

#include <QEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace verdane {

// The canvas, when given, becomes the QObject parent, so the ripple is destroyed with the widget
// that paints it. Events are still read from the owner.
AppInkRipple::AppInkRipple(QWidget* owner, QWidget* canvas)
    : QObject(canvas ? canvas : owner),
      owner_(owner),
      canvas_(canvas ? canvas : owner),
      grow_(new QVariantAnimation(this)),
      fade_(new QVariantAnimation(this)) {
    grow_->setStartValue(0.0);
    grow_->setEndValue(1.0);
    grow_->setEasingCurve(QEasingCurve::OutCubic);
    connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        growth_ = v.toDouble();
        canvas_->update();
    });
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        canvas_->update();
    });
    // The end of the fade is the normal end of a ripple, so it clears the state the same way as an
    // interruption.
    connect(fade_, &QVariantAnimation::finished, this, &AppInkRipple::cancel);
    owner_->installEventFilter(this);
}

void AppInkRipple::setInteractive(bool interactive) {
    interactive_ = interactive;
    if (!interactive_) {
        cancel();
    }
}

void AppInkRipple::setBaseColor(std::optional<QColor> color) {
    if (base_ == color) {
        return;
    }
    base_ = color;
    canvas_->update();
}

void AppInkRipple::press(const QPointF& origin) {
    if (!interactive_ || !owner_->isEnabled()) {
        return;
    }
    // A new press may come while the previous circle still fades; both animations stop so that the
    // old one cannot write into the new state.
    grow_->stop();
    fade_->stop();
    held_ = true;
    origin_ = origin;
    opacity_ = 1;
    const QRectF box = owner_->rect();
    targetRadius_ = 0;
    for (const QPointF& corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        // The farthest corner sets the radius that covers the whole box. In a box 100 x 40 pressed
        // at (30, 20), the right-hand corners are farthest: the root of 70² + 20², about 72.8.
        targetRadius_ = std::max(targetRadius_, QLineF(origin_, corner).length());
    }
    const auto length = AppMotion::duration(owner_, growDuration);
    // Reduced motion: no circle, the pressed tint alone.
    active_ = length.count() > 0;
    growth_ = 0;
    if (active_) {
        grow_->setDuration(int(length.count()));
        start(grow_);
    }
    canvas_->update();
}

// The held_ check makes a second call harmless: after a drag out of the view has let the press go,
// the later button release finds nothing to do.
void AppInkRipple::release() {
    if (!held_) {
        return;
    }
    held_ = false;
    if (active_) {
        // grow_ is left running, so the circle of a short tap goes on spreading while it fades.
        startFade();
    }
    canvas_->update();
}

void AppInkRipple::startFade() {
    const auto length = AppMotion::duration(owner_, fadeDuration);
    // Without a fade time there is no animation whose end would call cancel(), so it is called
    // here.
    if (length.count() == 0) {
        cancel();
        return;
    }
    fade_->setDuration(int(length.count()));
    start(fade_);
}

void AppInkRipple::start(QVariantAnimation* animation) {
    animation->start();
    // Paused rather than stopped, because advance() moves only animations that are not stopped.
    if (steppedClock_) {
        animation->pause();
    }
}

void AppInkRipple::advance(std::chrono::milliseconds step) {
    for (QVariantAnimation* animation : {grow_, fade_}) {
        if (animation->state() != QAbstractAnimation::Stopped) {
            // A step past the end is held at the end and finishes the animation, so a stepped fade
            // also ends in cancel().
            animation->setCurrentTime(animation->currentTime() + int(step.count()));
        }
    }
}

// origin_ and targetRadius_ keep their last values; radius() reports 0 all the same, because
// active_ is false.
void AppInkRipple::cancel() {
    grow_->stop();
    fade_->stop();
    held_ = false;
    active_ = false;
    growth_ = 0;
    opacity_ = 1;
    canvas_->update();
}

bool AppInkRipple::eventFilter(QObject* watched, QEvent* event) {
    if (watched != owner_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt delivers the second press of a quick pair as a double click, so without this case
        // every other fast tap would show no ripple.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                press(mouse->position());
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                release();
            }
            break;
        case QEvent::MouseMove:
            // Dragging off the view lets the press go, as the view does.
            if (held_ && !owner_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                release();
            }
            break;
        case QEvent::Hide:
        // A disabled or hidden owner may not receive the release that would end the press, so the
        // feedback is dropped here.
        case QEvent::EnabledChange:
            cancel();
            break;
        default:
            break;
    }
    // Only observes: the owner still receives each of these events.
    return false;
}

// The theme decides the strength and base_ only the hue: a tint with alpha 0.1 and a red base give
// red with alpha 0.1.
QColor AppInkRipple::overlay(const AppInteractionState& state) const {
    const QColor tint = AppTheme::of(owner_)->overlayFor(state);
    return base_ ? withAlpha(*base_, tint.alphaF()) : tint;
}

void AppInkRipple::paint(QPainter& painter, const QPainterPath& shape, const AppInteractionState& state) const {
    if (!interactive_ || state.disabled || !owner_->isEnabled()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // While a circle shows, the press is told by the circle, not a flat tint.
    const bool pressedTint = pressedTint_ && held_ && !active_;
    // Hover, focus and, without a circle, the held press form one flat layer; the circle is
    // painted over it.
    const QColor highlight = overlay({.pressed = pressedTint, .focused = state.focused, .hovered = state.hovered});
    if (highlight.alpha() > 0) {
        painter.fillPath(shape, highlight);
    }
    if (active_ && radius() > 0 && opacity_ > 0) {
        QColor splash = overlay({.pressed = true});
        // Fades the splash from its own strength: an alpha of 0.12 at opacity 0.5 is painted as
        // 0.06.
        splash.setAlphaF(float(splash.alphaF() * opacity_));
        QPainterPath circle;
        circle.addEllipse(origin_, radius(), radius());
        // Intersecting the paths keeps the circle inside the shape with smooth edges, which its
        // full radius would otherwise overrun.
        painter.fillPath(shape.intersected(circle), splash);
    }
    painter.restore();
}

}  // namespace verdane
