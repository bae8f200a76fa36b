/*
 * Lets a dialog's content grow slightly while its route opens. A Show event leads to attach(),
 * which finds the surrounding route and decides whether to animate; after that each
 * transitionChanged value runs through follow() and the easing curve into setFrame(), which asks
 * for a repaint. The effect sits on layer_, an inner widget holding the child, so the wrapper
 * itself is not transformed.
 */
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"

#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {

AppScaleFadeEffect::AppScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void AppScaleFadeEffect::setFrame(double scale, QPointF origin, double opacity, QPointF offset) {
    scale_ = scale;
    origin_ = origin;
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    offset_ = offset;
    update();
}

void AppScaleFadeEffect::draw(QPainter* painter) {
    if (scale_ == 1.0 && opacity_ == 1.0 && offset_.isNull()) {
        drawSource(painter);
        return;
    }
    QPoint at;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    // Applied to a point from the last call to the first: move the origin to zero, scale, then
    // move back plus the offset. With origin (200, 100) and scale 0.98 the corner (0, 0) lands on
    // (4, 2), and the origin stays put.
    painter->translate(offset_ + origin_);
    painter->scale(scale_, scale_);
    painter->translate(-origin_);
    painter->drawPixmap(at, pixmap);
    painter->restore();
}

double appDialogEntranceCurve(double value) {
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(value, 0.0, 1.0));
}

AppAdaptiveDialogEntrance::AppAdaptiveDialogEntrance(QWidget* child, QWidget* parent)
    : QWidget(parent), layer_(new QWidget(this)) {
    layer_->setObjectName(QStringLiteral("adaptive-liquid-dialog-magic-transform"));
    auto* inner = new QVBoxLayout(layer_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(child);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layer_);
}

double AppAdaptiveDialogEntrance::currentScale() const { return effect_ ? effect_->scale() : 1.0; }

bool AppAdaptiveDialogEntrance::event(QEvent* event) {
    if (event->type() == QEvent::Show) {
        attach();
    }
    return QWidget::event(event);
}

void AppAdaptiveDialogEntrance::attach() {
    AppDialogRoute* route = AppDialogRoute::of(this);
    // A repeated show in the same route stops here, which keeps transitionChanged connected once.
    if (route == route_) {
        return;
    }
    if (route_) {
        disconnect(route_, nullptr, this, nullptr);
    }
    route_ = route;
    const bool glass = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass;
    if (glass) {
        markAppStableFrostScope(this);
    }
    animates_ = glass && route && !route->anchored() && !AppMotion::reduce(this);
    if (!animates_) {
        // Removing the effect makes the widget delete it, so effect_ has to be cleared with it.
        layer_->setGraphicsEffect(nullptr);
        effect_ = nullptr;
        return;
    }
    if (!effect_) {
        effect_ = new AppScaleFadeEffect;
        layer_->setGraphicsEffect(effect_);
    }
    connect(route, &AppDialogRoute::transitionChanged, this, &AppAdaptiveDialogEntrance::follow);
    // Takes the route's present value at once, so the first paint is already scaled without
    // waiting for the next signal.
    follow(route->transitionValue());
}

void AppAdaptiveDialogEntrance::follow(double value) {
    if (!effect_) {
        return;
    }
    const double t = appDialogEntranceCurve(value);
    // Halfway through, 0.5 eases to 0.875 and gives a scale of 0.9975. The centre is read anew for
    // each value, so it follows a layer that is resized on the way.
    effect_->setFrame(0.98 + 0.02 * t, QRectF(layer_->rect()).center(), 1.0);
}

}  // namespace verdane
