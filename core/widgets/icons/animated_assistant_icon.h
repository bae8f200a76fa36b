#pragma once
// The animated assistant icon (a shimmer on the liquid-glass family, a turning
// rainbow on the classic family) and the glowing outline shown around a
// surface while AI work runs for it. Both stop while motion is reduced.
#include "core/icons/verdane_icons.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QGraphicsEffect;
class QVariantAnimation;

namespace verdane {

// The rainbow, closing on its first colour.
const QList<QColor>& assistantRainbow();

// One frame of the shimmer at animation value v (0..1): band progress w,
// band position x (-3 off the left edge .. 3 off the right) and glow s.
struct AssistantShimmerFrame {
    double w = 0, x = -3, glow = 0;
    static AssistantShimmerFrame at(double v);
};

// Repeats 0 -> 1 over a cycle while active, shown and motion is on; stopped
// otherwise, keeping the value it had.
class AssistantMotion : public QObject {
    Q_OBJECT
public:
    AssistantMotion(QWidget* owner, std::chrono::milliseconds cycle);
    void setActive(bool active);
    void setCycle(std::chrono::milliseconds cycle);
    // Decides again whether to run (after a show, hide or motion change).
    void decide();
    double value() const { return value_; }
    bool running() const;

Q_SIGNALS:
    void valueChanged(double value);

private:
    QWidget* owner_ = nullptr;
    QVariantAnimation* motion_ = nullptr;
    bool active_ = true;
    double value_ = 0;
};

// Paints its child with the assistant effect, in a size x size box; the glow
// of the liquid look may spill over the box without moving neighbours.
class AssistantIconEffect : public QWidget {
    Q_OBJECT
public:
    AssistantIconEffect(double size, QWidget* child, QWidget* parent = nullptr);
    AssistantMotion* motion() const { return motion_; }
    bool liquid() const;

protected:
    bool event(QEvent* event) override;

private:
    double size_;
    QWidget* child_ = nullptr;
    AssistantMotion* motion_ = nullptr;
    QGraphicsEffect* effect_ = nullptr;
};

// The assistant glyph (or another icon) inside an AssistantIconEffect; the
// outlined incandescent bulb is drawn upside down.
class AnimatedAssistantIcon : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedAssistantIcon(VerdaneIcon icon = verdaneAssistantIcon, double size = 24,
                                   QWidget* parent = nullptr);
    AssistantIconEffect* effect() const { return effect_; }
    bool turned() const;

private:
    VerdaneIcon icon_;
    AssistantIconEffect* effect_ = nullptr;
};

// The child with a rotating rainbow (classic) or on-surface (liquid) glow
// around its outline while active; nothing is painted while inactive.
class AiProcessingBorder : public QWidget {
    Q_OBJECT
public:
    AiProcessingBorder(QWidget* child, double radius = 28, QWidget* parent = nullptr);
    void setActive(bool active);
    bool active() const { return active_; }
    AssistantMotion* motion() const { return motion_; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* child_ = nullptr;
    double radius_;
    bool active_ = false;
    AssistantMotion* motion_ = nullptr;
    QGraphicsEffect* glow_ = nullptr;
};

}  // namespace verdane
