/*
 * Places one child over the whole area and, on each new location, runs a linear 0 to 1 animation
 * whose eased value place turns into offset and opacity.
 */
#include "features/main_scaffold/presentation/expanded_route_entrance.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace verdane {

// Takes over the child. value_ begins at 1, so the first location shows without an entrance.
ExpandedRouteEntrance::ExpandedRouteEntrance(QString location, QWidget* child, QWidget* parent)
    : QWidget(parent), location_(std::move(location)), child_(child) {
    setObjectName(QStringLiteral("expanded-route-entrance"));
    child_->setParent(this);
    controller_ = new QVariantAnimation(this);
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    controller_->setDuration(200);
    connect(controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(v.toDouble());
        place();
    });
    connect(controller_, &QVariantAnimation::finished, this, [this] {
        value_ = 1;
        place();
    });
}

void ExpandedRouteEntrance::setLocation(const QString& location, bool reduceMotion) {
    if (location == location_) {
        return;
    }
    location_ = location;
    controller_->stop();
    if (reduceMotion) {
        value_ = 1;
        place();
        return;
    }
    value_ = 0;
    controller_->start();
    place();
}

void ExpandedRouteEntrance::resizeEvent(QResizeEvent*) { place(); }

// At width 1000 the entrance starts 18 to the right; at value_ 0.5 the offset is 9.
void ExpandedRouteEntrance::place() {
    const int offset = int(width() * 0.018 * (1 - value_));
    child_->setGeometry(offset, 0, width(), height());
    if (value_ < 1) {
        if (!opacity_) {
            opacity_ = new QGraphicsOpacityEffect(child_);
            child_->setGraphicsEffect(opacity_);
        }
        opacity_->setOpacity(value_);
    } else if (opacity_) {
        // Removing the effect deletes it, so the pointer must be cleared for the next entrance to
        // make a new one.
        child_->setGraphicsEffect(nullptr);
        opacity_ = nullptr;
    }
}

}  // namespace verdane
