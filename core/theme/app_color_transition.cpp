#include "core/theme/app_color_transition.h"

#include "core/theme/app_color_scheme.h"
#include "core/theme/app_motion.h"

#include <QVariantAnimation>
#include <QWidget>

namespace verdane {

AppColorTransition::AppColorTransition(QWidget* owner, std::chrono::milliseconds length, QEasingCurve::Type curve)
    : QObject(owner), owner_(owner), length_(length), curve_(curve) {}

void AppColorTransition::setTarget(const QColor& target) {
    if (initialized_ && target == target_) {
        return;
    }
    const auto length = AppMotion::duration(owner_, length_);
    if (!initialized_ || length.count() == 0) {
        initialized_ = true;
        target_ = current_ = target;
        owner_->update();
        return;
    }
    const QColor from = current_;
    target_ = target;
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setEasingCurve(curve_);
    }
    animation_->stop();
    disconnect(animation_, &QVariantAnimation::valueChanged, this, nullptr);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this, from](const QVariant& v) {
        current_ = lerpColor(from, target_, v.toDouble());
        owner_->update();
    });
    animation_->setDuration(int(length.count()));
    animation_->start();
}

}  // namespace verdane
