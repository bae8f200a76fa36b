#pragma once
// The card of the practice and calendar screens: its content on a rounded
// shape whose border and fill follow the theme family and an optional tint.
// With a tap action the whole card is pressable, with press feedback.
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"

#include <QColor>
#include <QRectF>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

namespace verdane {

class AppInkRipple;
class AppRadiiTransition;
class AppShapeClipOverlay;

class PracticeCardSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;

    struct Params {
        std::optional<QColor> tint;
        // An opaque fill in place of the theme's card fill and the tint.
        std::optional<QColor> fill;
        // The selected look: a stronger border and fill.
        bool emphasis = false;
        std::function<void()> onTap;  // absent: the card does not react
        QMargins padding{16, 16, 16, 16};
    };
    PracticeCardSurface(QWidget* child, Params params, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    const Params& params() const { return params_; }
    void setTint(std::optional<QColor> tint);
    void setEmphasis(bool emphasis);
    // What the card paints in the current theme.
    AppAdaptiveShapeLook look() const;
    // The same for a card drawn without its widget in `context` (a list that paints its rows).
    static AppAdaptiveShapeLook lookIn(const QWidget* context, const Params& params);
    // A card's face drawn at `rect` without its widget: its fill, for a card
    // that reacts the tint of `state` (hover, focus, press), and its border, as
    // the widget paints them without its ripple's splash.
    static void paintFace(QPainter& painter, const QRect& rect, const QWidget* context, const Params& params,
                          const std::optional<AppInteractionState>& state);
    AppInkRipple* ripple() const { return ripple_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPainterPath shape(double inset = 0) const;

    Params params_;
    QWidget* child_ = nullptr;
    bool pressed_ = false;
    bool hovered_ = false;
    AppRadiiTransition* radii_ = nullptr;
    AppInkRipple* ripple_ = nullptr;
    AppShapeClipOverlay* clip_ = nullptr;
};

}  // namespace verdane
