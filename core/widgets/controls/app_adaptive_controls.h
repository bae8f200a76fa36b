#pragma once
// Form and page controls of both looks: the field label, the content panel, the
// selector tile, the floating action button and the clearance it keeps above
// a floating navigation bar.
#include "core/icons/verdane_icons.h"
#include "core/theme/app_shapes.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPainter;

namespace verdane {

class AppColorTransition;
class AppInkRipple;
class AppRadiiTransition;
class AppShapeClipOverlay;

// A field with its label above it on the liquid-glass family; the child alone
// on the classic family, where the field shows its own label.
class AppAdaptiveFieldLabel : public QWidget {
    Q_OBJECT
public:
    AppAdaptiveFieldLabel(QString label, QWidget* child, bool required = false, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    QWidget* child() const { return child_; }

protected:
    bool event(QEvent* event) override;

private:
    void sync();
    QString text_;
    bool required_;
    QLabel* label_ = nullptr;
    QWidget* child_ = nullptr;
};

// The look a panel or tile paints with, for the views and their tests.
struct AppAdaptiveShapeLook {
    bool superellipse = false;
    double radius = 0;  // the top-left radius for panels with mixed radii
    QColor fill;
    QColor borderColor;
    double borderWidth = 0;
};

// A card-like panel: the liquid content-card colours on the glass family;
// the given (or outline-variant) border and fill on the classic family.
class AppAdaptiveContentPanel : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QMargins padding{16, 16, 16, 16};
        AppCornerRadii radii = AppCornerRadii::all(16);
        std::optional<QColor> fill;
        std::optional<AppBorderSide> border;
    };
    AppAdaptiveContentPanel(QWidget* child, Params params, QWidget* parent = nullptr);
    AppAdaptiveShapeLook look() const;
    // A new shape eases in over the motion duration.
    void setRadii(const AppCornerRadii& radii);
    AppCornerRadii currentRadii() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath shape() const;
    Params params_;
    AppColorTransition* fill_ = nullptr;
    AppColorTransition* border_ = nullptr;
    AppRadiiTransition* radii_ = nullptr;
    AppShapeClipOverlay* clip_ = nullptr;
};

// How a content panel of `params` looks under `context`'s theme, and the panel
// painted into `rect`: for views that draw cards without a widget each.
AppAdaptiveShapeLook appContentPanelLook(const QWidget* context, const AppAdaptiveContentPanel::Params& params);
void paintAppContentPanel(QPainter& painter, const QWidget* context, const QRectF& rect,
                          const AppAdaptiveContentPanel::Params& params);

// The tappable tile that shows the current choice of a picker field.
class AppAdaptiveSelectorTile : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> onTap;  // absent: the tile is inert
        bool error = false;
        QMargins padding{16, 14, 16, 14};
        double radius = 12;  // classic family only
    };
    AppAdaptiveSelectorTile(QWidget* child, Params params, QWidget* parent = nullptr);
    void setError(bool error);
    bool error() const { return params_.error; }
    // The classic family's corner radius; a change eases in.
    void setRadius(double radius);
    // The radius painted now: it eases to a new look's radius.
    double currentRadius() const;
    bool pressed() const { return pressed_; }
    AppAdaptiveShapeLook look() const;
    AppInkRipple* ripple() const { return ripple_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPainterPath shape() const;
    Params params_;
    bool pressed_ = false;
    bool hovered_ = false;
    AppColorTransition* fill_ = nullptr;
    AppColorTransition* border_ = nullptr;
    AppRadiiTransition* radii_ = nullptr;
    AppInkRipple* ripple_ = nullptr;
    AppShapeClipOverlay* clip_ = nullptr;
};

// The height kept free above a floating bottom navigation bar, published
// above the pages; views below read the nearest value.
struct AppBottomNavigationClearance {
    static void publish(QWidget* root, double clearance);
    // The nearest published value, or 0 when there is none.
    static double of(const QWidget* widget);
    // What the compact scaffold publishes: max(bottom padding, 8) + 80.
    static double forBottomPadding(double bottomPadding);
};

// The page's floating action button: a pressable glass surface with the icon
// in the primary colour on the liquid-glass family, lifted by the navigation
// clearance; the toolkit's round button on the classic family.
class AppAdaptiveFloatingActionButton : public QWidget {
    Q_OBJECT
public:
    AppAdaptiveFloatingActionButton(VerdaneIcon icon, std::function<void()> onPressed, QString tooltip = {},
                                    QString key = {}, QWidget* parent = nullptr);
    // The visible button (the glass surface, or the classic button).
    QWidget* button() const { return button_; }
    // The bottom space kept below it (glass family only).
    int clearance() const;

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    VerdaneIcon icon_;
    std::function<void()> onPressed_;
    QString tooltip_, key_;
    std::optional<bool> builtGlass_;
    // The theme's container colour the classic button was filled with.
    QColor builtFill_;
    QPointer<QWidget> content_;
    QPointer<QWidget> button_;
};

}  // namespace verdane
