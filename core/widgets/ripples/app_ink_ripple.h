#pragma once
// Press feedback of tappable views: a circle of the splash colour grows from
// the press point across the view's shape and fades out after release. With
// motion reduced there is no circle; the shape takes the pressed tint while
// held.
#include "core/theme/app_theme.h"

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointF>

#include <chrono>
#include <optional>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace verdane {

// Follows the left-button presses of the view it decorates (while it is
// interactive and the view enabled). The view paints it, or a `canvas` laid
// over the view does; the ripple belongs to whichever paints it.
class AppInkRipple : public QObject {
    Q_OBJECT
public:
    // How long the circle takes to cover the view and to fade out.
    static constexpr std::chrono::milliseconds growDuration{300};
    static constexpr std::chrono::milliseconds fadeDuration{200};

    explicit AppInkRipple(QWidget* owner, QWidget* canvas = nullptr);

    // An inert view neither ripples nor shows a pressed tint.
    void setInteractive(bool interactive);
    bool interactive() const { return interactive_; }
    // The colour the overlays are made of; the theme's primary when unset.
    void setBaseColor(std::optional<QColor> color);
    // Off for views whose own style already tints them while pressed: a held
    // press without a circle then paints nothing.
    void setPressedTint(bool tint) { pressedTint_ = tint; }

    void press(const QPointF& origin);
    void release();
    // Ends the feedback at once (the press left the view, the view hid).
    void cancel();

    // Paints the hover or focus highlight of `state` and the ripple, both
    // clipped to `shape` with anti-aliasing.
    void paint(QPainter& painter, const QPainterPath& shape, const AppInteractionState& state) const;

    bool held() const { return held_; }
    // A circle is shown (growing, held or fading).
    bool active() const { return active_; }
    QPointF origin() const { return origin_; }
    double radius() const { return active_ ? targetRadius_ * growth_ : 0.0; }
    // The radius that covers the whole view from the origin.
    double targetRadius() const { return targetRadius_; }
    double opacity() const { return opacity_; }

    // From now on the circle's time moves only by `advance`, not with the
    // clock, so that a test sees every stage of it without waiting.
    void useSteppedClock() { steppedClock_ = true; }
    void advance(std::chrono::milliseconds step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor overlay(const AppInteractionState& state) const;
    void startFade();
    void start(QVariantAnimation* animation);

    QWidget* owner_ = nullptr;
    QWidget* canvas_ = nullptr;
    bool interactive_ = true;
    bool pressedTint_ = true;
    std::optional<QColor> base_;
    bool held_ = false;
    bool active_ = false;
    QPointF origin_;
    double targetRadius_ = 0;
    double growth_ = 0;   // 0..1 of targetRadius_
    double opacity_ = 1;  // 1 while held, to 0 while fading
    bool steppedClock_ = false;
    QVariantAnimation* grow_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
};

}  // namespace verdane
