#pragma once
// The timing shared by values that ease to each new target: a progress from 0
// to 1 over the motion-scaled length (200 ms unless the owner asks for another)
// with one curve, or a jump where there is nothing to ease.
#include <QEasingCurve>
#include <QObject>

#include <chrono>

class QVariantAnimation;
class QWidget;

namespace verdane {

class AppEasedTransition : public QObject {
    Q_OBJECT
public:
    AppEasedTransition(QWidget* owner, std::chrono::milliseconds length, QEasingCurve::Type curve);

protected:
    // Whether a first target was taken.
    bool started() const { return started_; }
    // Eases towards the new target through step(); false when it is to be
    // taken at once instead: the first target, motion reduced, or `atOnce`.
    bool ease(bool atOnce = false);
    // One eased step, `progress` from 0 to 1.
    virtual void step(double progress) = 0;
    QWidget* owner() const { return owner_; }

private:
    QWidget* owner_ = nullptr;
    std::chrono::milliseconds length_;
    QEasingCurve::Type curve_;
    bool started_ = false;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace verdane
