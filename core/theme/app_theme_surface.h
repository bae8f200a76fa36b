#pragma once
// Frosted-glass surfaces of the liquid-glass presets and their companions.
#include "core/theme/app_eased_transition.h"
#include "core/theme/app_shapes.h"

#include <QEasingCurve>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;

namespace verdane {

// Marks content whose frost must stay stable (anchored dialogs, context menus).
void markAppStableFrostScope(QWidget* widget);

class AppColorTransition;

// What lies behind `target`: the window below when the target's window is a
// translucent one over another, then, in the target's own window, its
// ancestors and the siblings under it, without the target and whatever lies
// above it. The capture never runs inside a paint event: it is taken after the
// target or what lies behind it moved, resized, showed or repainted, and
// `changed` asks the owner to repaint only when the pixels differ.
class AppBackdropCapture : public QObject {
    Q_OBJECT
public:
    explicit AppBackdropCapture(QWidget* target);
    // Watches and captures only while active.
    void setActive(bool active);
    bool active() const { return active_; }
    // Target-sized, in the target's coordinates; null before the first capture.
    const QImage& image() const { return image_; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();
    void capture();
    void rewatch();

    QWidget* target_ = nullptr;
    bool active_ = false;
    bool scheduled_ = false;
    QImage image_;
    QList<QPointer<QWidget>> watched_;
};

// Corner radii that ease to each new target over the motion duration (200 ms
// unless the owner asks for another, at once when motion is reduced or the
// owner is not shown), repainting the owner on every step.
class AppRadiiTransition : public AppEasedTransition {
    Q_OBJECT
public:
    explicit AppRadiiTransition(QWidget* owner, std::chrono::milliseconds length = std::chrono::milliseconds{200},
                                QEasingCurve::Type curve = QEasingCurve::Linear);
    // The first target, and any while the owner is hidden, is taken at once;
    // later ones are eased to.
    void setTarget(const AppCornerRadii& target);
    const AppCornerRadii& current() const { return current_; }
    const AppCornerRadii& target() const { return target_; }

Q_SIGNALS:
    // On every step, for what the owner's own update may not reach.
    void changed();

private:
    void step(double progress) override;

    AppCornerRadii from_, current_, target_;
};

// Keeps a shaped view's children inside its shape with smooth edges. Widget
// masks cut children on whole pixels only, so this transparent layer above the
// children paints, wherever a child reaches outside the shape, what lies
// behind the view, faded in by the shape's anti-aliased coverage.
class AppShapeClipOverlay : public QWidget {
    Q_OBJECT
public:
    using Shape = std::function<QPainterPath()>;
    AppShapeClipOverlay(QWidget* owner, Shape shape);
    // Painted over the children after the clipping (an outline on top).
    void setForeground(std::function<void(QPainter&)> paint);
    // What the owner paints outside its shape under the children (a shadow);
    // it is repainted over what lies behind where the children are cut.
    void setUnderlay(std::function<void(QPainter&)> paint);
    // Keeps the capture of what lies behind running (the owner paints it too).
    void setKeepCapture(bool keep);
    AppBackdropCapture* backdrop() const { return capture_; }
    // The parts outside the shape that children cover, in owner coordinates.
    QPainterPath exposedCorners() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_ = nullptr;
    Shape shape_;
    std::function<void(QPainter&)> foreground_;
    std::function<void(QPainter&)> underlay_;
    AppBackdropCapture* capture_ = nullptr;
    bool keepCapture_ = false;
};

// The blur of what lies behind a frosted surface, made again when the capture
// or the blur changes. A surface holds one, keyed "liquid-glass-frost", only
// while it frosts.
class AppGlassFrost : public QObject {
    Q_OBJECT
public:
    AppGlassFrost(AppBackdropCapture* capture, QObject* parent);
    // The capture blurred by `sigma`; null before the first capture.
    const QImage& image(double sigma);

private:
    AppBackdropCapture* capture_ = nullptr;
    QImage image_;
    qint64 key_ = 0;
    double sigma_ = 0;
};

// A frosted panel: translucent fill with a highlight gradient, hairline border,
// shadow and a blur of what lies behind; an opaque panel on the classic presets.
// Its layout holds the content inside `padding`.
class AppGlassSurface : public QWidget {
    Q_OBJECT
public:
    explicit AppGlassSurface(QWidget* parent = nullptr);

    void setBorderRadius(const AppCornerRadii& radii);
    void setPadding(const QMargins& padding);
    void setElevated(bool elevated);
    void setPressable(bool pressable);
    // Replaces the content (owned by the surface).
    void setChild(QWidget* child);

    const AppCornerRadii& borderRadius() const { return radii_; }
    // The radii painted now: they ease to a new border radius.
    AppCornerRadii currentBorderRadius() const;
    bool elevated() const { return elevated_; }
    bool pressable() const { return pressable_; }
    bool pressed() const { return pressed_; }
    double scale() const { return scale_; }

    // What the surface paints, for views and tests that need to know.
    struct Look {
        QColor fill;
        bool frost = false;  // gradient and backdrop blur
        bool outline = false;
        QColor outlineColor;
        double outlineWidth = 0;
        bool shadow = false;
    };
    Look look() const;
    // Inside the content of another glass surface.
    bool nested() const;
    // Space kept around the visible panel for its shadow: none unless elevated.
    QMargins shadowMargins() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // Presses anywhere in the subtree, the content's own included, are seen
    // here on their way and passed on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPressedFlag(bool pressed);
    // Watches `root` and everything below it (or stops watching).
    void watchSubtree(QWidget* root, bool watch);
    void pressFrom(QWidget* target);
    void endPress();
    // Holds the frost exactly while the look asks for it.
    void syncFrost(bool frost);
    QRect panelRect() const;
    // The shape as painted now (current radii, press scale).
    QPainterPath currentShape() const;
    void paintOutline(QPainter& p);
    void paintShadow(QPainter& p);
    // Scales the painter about the panel's centre while pressed.
    void applyPressScale(QPainter& p, const QRectF& panel) const;

    AppCornerRadii radii_;
    QMargins padding_;
    bool elevated_ = false;
    bool pressable_ = false;
    bool pressed_ = false;
    double scale_ = 1.0;
    QWidget* child_ = nullptr;
    // The widget the pointer went down on, while pressed.
    QPointer<QWidget> pressTarget_;
    QMetaObject::Connection pressTargetGone_;
    QVariantAnimation* pressAnimation_ = nullptr;
    AppRadiiTransition* radiiTransition_ = nullptr;
    AppColorTransition* fillTransition_ = nullptr;
    AppColorTransition* outlineTransition_ = nullptr;
    AppShapeClipOverlay* overlay_ = nullptr;
    AppGlassFrost* frost_ = nullptr;
};

// The moving selection highlight of glass navigation. Its colour, corner
// radius and side ease to each change over 120 ms (ease-out cubic).
class AppGlassSelectionLens : public QWidget {
    Q_OBJECT
public:
    explicit AppGlassSelectionLens(QWidget* parent = nullptr);
    void setEmphasized(bool emphasized);
    void setRadius(double radius);
    // What the lens moves to; no side is the primary at zero opacity.
    QColor fillColor() const;
    QColor sideColor() const;
    static constexpr double sideWidth = 2;
    // As painted now.
    QColor currentFillColor() const;
    QColor currentSideColor() const;
    double currentRadius() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncTargets();

    bool emphasized_ = false;
    double radius_ = 18;
    AppColorTransition* fill_ = nullptr;
    AppColorTransition* side_ = nullptr;
    AppRadiiTransition* shape_ = nullptr;
};

// The app-wide backdrop in the theme's surface colour.
class AppThemeBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit AppThemeBackdrop(QWidget* child, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncKey();
};

// Blurs `image` with a Gaussian of `sigma` approximated by three box passes.
QImage appBlurImage(const QImage& image, double sigma);

}  // namespace verdane
