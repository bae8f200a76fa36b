#pragma once
// A colour that eases to each new target over the motion duration (200 ms
// unless the owner asks for another, at once when motion is reduced),
// repainting its owner on every step.
#include <QColor>
#include <QEasingCurve>
#include <QObject>

#include <chrono>

class QVariantAnimation;
class QWidget;

namespace verdane {

class AppColorTransition : public QObject {
    Q_OBJECT
public:
    explicit AppColorTransition(QWidget* owner, std::chrono::milliseconds length = std::chrono::milliseconds{200},
                                QEasingCurve::Type curve = QEasingCurve::Linear);
    // The first target is taken at once; later ones are eased to.
    void setTarget(const QColor& target);
    QColor current() const { return current_; }
    QColor target() const { return target_; }

private:
    QWidget* owner_;
    std::chrono::milliseconds length_;
    QEasingCurve::Type curve_;
    QColor current_, target_;
    bool initialized_ = false;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace verdane
