/*
 * Runs one reusable animation from 0 to 1 and hands its value to the subclass's step().
 */
#include "core/theme/app_eased_transition.h"

#include "core/theme/app_motion.h"

#include <QVariantAnimation>
#include <QWidget>

namespace verdane {

AppEasedTransition::AppEasedTransition(QWidget* owner, std::chrono::milliseconds length, QEasingCurve::Type curve)
    : QObject(owner), owner_(owner), length_(length), curve_(curve) {}

bool AppEasedTransition::ease(bool atOnce) {
    const auto length = AppMotion::duration(owner_, length_);
    // Stopping first keeps an old run from overwriting a value taken at once, and lets start()
    // begin again from 0, as it does nothing on a running animation.
    if (animation_)
        animation_->stop();
    if (!started_ || atOnce || length.count() == 0) {
        started_ = true;
        return false;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setEasingCurve(curve_);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { step(v.toDouble()); });
    }
    // Set on every run, because the motion setting may have changed.
    animation_->setDuration(int(length.count()));
    animation_->start();
    return true;
}

}  // namespace verdane
