/*
 * Blends a colour towards its latest target, with the base class deciding between easing and
 * jumping.
 */
#include "core/theme/app_color_transition.h"

#include "core/theme/app_color_scheme.h"

#include <QWidget>

namespace verdane {

AppColorTransition::AppColorTransition(QWidget* owner, std::chrono::milliseconds length, QEasingCurve::Type curve)
    : AppEasedTransition(owner, length, curve) {}

void AppColorTransition::setTarget(const QColor& target) {
    if (started() && target == target_) {
        return;
    }
    // Starting from the colour now shown keeps a retarget in mid-ease from jumping. Both ends are
    // set before ease(), since step() reads them.
    from_ = current_;
    target_ = target;
    if (!ease()) {
        current_ = target;
        owner()->update();
    }
}

void AppColorTransition::step(double progress) {
    current_ = lerpColor(from_, target_, progress);
    owner()->update();
}

}  // namespace verdane
