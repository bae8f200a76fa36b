#pragma once
// A colour that eases to each new target over the motion duration (200 ms
// unless the owner asks for another, at once when motion is reduced),
// repainting its owner on every step.
#include "core/theme/app_eased_transition.h"

#include <QColor>

namespace verdane {

class AppColorTransition : public AppEasedTransition {
    Q_OBJECT
public:
    explicit AppColorTransition(QWidget* owner, std::chrono::milliseconds length = std::chrono::milliseconds{200},
                                QEasingCurve::Type curve = QEasingCurve::Linear);
    // The first target is taken at once; later ones are eased to.
    void setTarget(const QColor& target);
    QColor current() const { return current_; }
    QColor target() const { return target_; }

private:
    void step(double progress) override;

    QColor from_, current_, target_;
};

}  // namespace verdane
