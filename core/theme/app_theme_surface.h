#pragma once
// Frosted-glass surfaces of the liquid-glass presets and their companions.
#include "core/theme/app_shapes.h"

#include <QImage>
#include <QMargins>
#include <QWidget>

class QVariantAnimation;

namespace verdane {

// Marks content whose frost must stay stable (anchored dialogs, context menus).
void markAppStableFrostScope(QWidget* widget);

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
    bool elevated() const { return elevated_; }
    bool pressable() const { return pressable_; }
    bool pressed() const { return pressed_; }
    double scale() const { return scale_; }

    // What the surface paints, for views and tests that need to know.
    struct Look {
        QColor fill;
        bool frost = false;     // gradient and backdrop blur
        bool outline = false;
        QColor outlineColor;
        double outlineWidth = 0;
        bool shadow = false;
    };
    Look look() const;
    // Inside the content of another glass surface.
    bool nested() const;
    // Space kept around the panel for its shadow.
    static constexpr int shadowMargin = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setPressedFlag(bool pressed);
    QImage backdrop(const QRect& panel);
    QRect panelRect() const;

    AppCornerRadii radii_;
    QMargins padding_;
    bool elevated_ = false;
    bool pressable_ = false;
    bool pressed_ = false;
    double scale_ = 1.0;
    bool grabbing_ = false;
    QWidget* child_ = nullptr;
    QVariantAnimation* pressAnimation_ = nullptr;
};

// The moving selection highlight of glass navigation.
class AppGlassSelectionLens : public QWidget {
    Q_OBJECT
public:
    explicit AppGlassSelectionLens(QWidget* parent = nullptr);
    void setEmphasized(bool emphasized);
    void setRadius(double radius);
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool emphasized_ = false;
    double radius_ = 18;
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
