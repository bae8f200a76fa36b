/*
 * Holds controls that draw themselves in two ways, as liquid glass or in the classic look,
 * according to the theme found at the widget. The panel and the tile work out their look while
 * painting and hand it to transitions, whose current values are what gets drawn. The field label
 * and the floating button react to being shown, reparented or told of a scope change, the button
 * by replacing its content. A published clearance lets that button keep above the bottom
 * navigation on glass.
 */
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/theme/material_colors.h"

#include "core/theme/app_color_transition.h"
#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_typography.h"

#include <QCache>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

constexpr const char* clearanceKey = "verdaneBottomNavigationClearance";
const QColor standardRed = QColor::fromRgba(0xFFF44336);
// The theme's style sheet sets a smaller minimum on tool buttons; this keeps 56 x 56.
const QString fixed56 =
    QStringLiteral("min-width: 56px; max-width: 56px; min-height: 56px; max-height: 56px; padding: 0;");

// What a content panel's picture depends on: its size on the device and its look.
struct PanelPictureKey {
    double width = 0;
    double height = 0;
    double ratio = 1;
    QRgb fill = 0;
    QRgb border = 0;
    double borderWidth = 0;
    bool superellipse = false;
    AppCornerRadii radii;
    // Equality takes in a new field by itself, the hash does not. Whatever changes the picture
    // must be part of the key, or one panel would be drawn with another's picture.
    bool operator==(const PanelPictureKey&) const = default;
    friend size_t qHash(const PanelPictureKey& key, size_t seed = 0) {
        return qHashMulti(seed, key.width, key.height, key.ratio, key.fill, key.border, key.borderWidth,
                          key.superellipse, key.radii.topLeft, key.radii.topRight, key.radii.bottomRight,
                          key.radii.bottomLeft);
    }
};

// The panels' pictures, their cost in KiB: a few lists' worth of panel sizes.
// Pictures belong to the application, so they go with it.
QCache<PanelPictureKey, QPixmap>& panelPictures() {
    static QCache<PanelPictureKey, QPixmap> pictures = [] {
        // Runs while the application is being destroyed; a pixmap must not outlive it, and this
        // static would.
        qAddPostRoutine([] { panelPictures().clear(); });
        return QCache<PanelPictureKey, QPixmap>(8 * 1024);
    }();
    return pictures;
}

bool isGlass(const QWidget* widget) { return AppThemeVisuals::of(widget).family == AppThemeFamily::liquidGlass; }

bool isScopeChange(const QEvent* event) { return event->type() == AppScopeChangedEvent::eventType(); }

// The outline is centred on the shape, so callers inset the shape by half its width to keep it
// inside. A zero width must skip the pen, which Qt would draw one pixel wide.
void paintShape(QPainter& p, const QPainterPath& shape, const QColor& fill, const QColor& border, double borderWidth) {
    p.fillPath(shape, fill);
    if (borderWidth > 0 && border.alpha() > 0) {
        p.setPen(QPen(border, borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
}

// The glyph button inside the glass floating action button.
class FabGlyphButton : public QToolButton {
public:
    // Takes a function instead of a colour, so the glyph follows the theme at each paint.
    explicit FabGlyphButton(VerdaneIcon icon, QColor (*color)(const QWidget*)) : icon_(icon), color_(color) {
        setAutoRaise(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintVerdaneIcon(p, rect(), icon_, 24, color_(this));
    }

private:
    VerdaneIcon icon_;
    QColor (*color_)(const QWidget*);
};

QColor primaryOf(const QWidget* w) { return AppTheme::of(w)->scheme.primary; }
QColor onPrimaryContainerOf(const QWidget* w) { return AppTheme::of(w)->scheme.onPrimaryContainer; }

}  // namespace

// --- AppAdaptiveFieldLabel ---

AppAdaptiveFieldLabel::AppAdaptiveFieldLabel(QString label, QWidget* child, bool required, QWidget* parent)
    : QWidget(parent), text_(std::move(label)), required_(required), label_(new QLabel), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    label_->setObjectName(QStringLiteral("adaptive-liquid-field-label"));
    label_->setContentsMargins(4, 0, 0, 7);
    label_->setTextFormat(Qt::RichText);
    setAppTextStyle(label_, AppTextStyle::labelLarge, {.weight = int(QFont::DemiBold)});
    layout->addWidget(label_);
    layout->addWidget(child_);
    sync();
}

bool AppAdaptiveFieldLabel::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange || isScopeChange(event)) {
        sync();
    }
    return QWidget::event(event);
}

// Off glass the label is hidden and its text left alone; it is filled in when a later event finds
// glass.
void AppAdaptiveFieldLabel::sync() {
    const bool glass = isGlass(this);
    label_->setVisible(glass);
    if (!glass) {
        return;
    }
    const AppColorScheme& s = AppTheme::of(this)->scheme;
    // Escaping shows an angle bracket in the label as typed, and passing both values in one call
    // keeps a %1 in the label from being filled in again.
    QString html = QStringLiteral("<span style=\"color:%1\">%2</span>")
                       .arg(s.onSurfaceVariant.name(QColor::HexArgb), text_.toHtmlEscaped());
    if (required_) {
        html += QStringLiteral("<span style=\"color:%1\"> *</span>").arg(s.error.name(QColor::HexArgb));
    }
    label_->setText(html);
}

// --- AppAdaptiveContentPanel ---

AppAdaptiveContentPanel::AppAdaptiveContentPanel(QWidget* child, Params params, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      fill_(new AppColorTransition(this)),
      border_(new AppColorTransition(this)),
      radii_(new AppRadiiTransition(this)),
      clip_(new AppShapeClipOverlay(this, [this] { return shape(); })) {
    setObjectName(QStringLiteral("app-adaptive-content-panel"));
    // The overlay cuts along shape(), which moves with the radii, so it is repainted when they
    // change.
    connect(radii_, &AppRadiiTransition::changed, clip_, qOverload<>(&QWidget::update));
    radii_->setTarget(params_.radii);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(params_.padding);
    if (child) {
        layout->addWidget(child);
    }
}

// The parameters hold the target; what is drawn comes from the transition, whose value
// currentRadii() reports.
void AppAdaptiveContentPanel::setRadii(const AppCornerRadii& radii) {
    params_.radii = radii;
    radii_->setTarget(radii);
}

AppCornerRadii AppAdaptiveContentPanel::currentRadii() const { return radii_->current(); }

QPainterPath AppAdaptiveContentPanel::shape() const {
    return appCornerShape(QRectF(rect()), radii_->current(), isGlass(this));
}

// Glass ignores the border and fill in the parameters; the classic look takes them first and falls
// back to the theme. The radius comes from the top left corner, so painting with unlike corners
// must use the parameters' radii.
AppAdaptiveShapeLook appContentPanelLook(const QWidget* context, const AppAdaptiveContentPanel::Params& params) {
    AppAdaptiveShapeLook look;
    look.radius = params.radii.topLeft;
    if (isGlass(context)) {
        look.superellipse = true;
        look.fill = appThemeLiquidContentCardFill(context);
        look.borderColor = appThemeLiquidContentCardBorder(context);
        look.borderWidth = 1;
        return look;
    }
    const AppColorScheme& s = AppTheme::of(context)->scheme;
    const AppBorderSide side = params.border.value_or(AppBorderSide{withAlpha(s.outlineVariant, 0.8), 1});
    look.borderColor = side.color;
    look.borderWidth = side.width;
    look.fill = params.fill.value_or(s.surfaceContainerLowest);
    return look;
}

// Paints the same look without a panel widget and so without transitions. The outline comes from a
// cached picture and the middle is filled directly, so that big panels need not be blended whole.
void paintAppContentPanel(QPainter& painter, const QWidget* context, const QRectF& rect,
                          const AppAdaptiveContentPanel::Params& params) {
    const AppAdaptiveShapeLook l = appContentPanelLook(context, params);
    const AppCornerRadii& r = params.radii;
    // The picture is made in device pixels, which keeps edges sharp: 300 x 80 at ratio 2 becomes
    // 600 x 160. The ratio is part of the key, so screens with different ratios do not share one.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rows of a list paint many panels of one size: an antialiased outline is drawn once per size and look.
    const PanelPictureKey key{rect.width(), rect.height(), ratio, l.fill.rgba(), l.borderColor.rgba(), l.borderWidth,
                              l.superellipse, r};
    QPixmap panel;
    if (const QPixmap* kept = panelPictures().object(key)) {
        // A copy, sharing its pixels, because the cache may delete its own object at a later
        // insert.
        panel = *kept;
    } else {
        panel = QPixmap((rect.size() * ratio).toSize());
        panel.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, and the corners outside the shape must stay clear.
        panel.fill(Qt::transparent);
        QPainter p(&panel);
        p.setRenderHint(QPainter::Antialiasing);
        const double inset = l.borderWidth / 2;
        const QRectF area(QPointF(0, 0), rect.size());
        paintShape(p, appCornerShape(area.adjusted(inset, inset, -inset, -inset), r, l.superellipse), l.fill,
                   l.borderColor, l.borderWidth);
        p.end();
        // Four bytes a pixel: 600 x 160 costs 375 KiB, so about 21 such pictures fit. The cost is
        // at least 1, since entries costing 0 would not count toward the limit.
        const qint64 kib = qint64(panel.width()) * panel.height() * 4 / 1024;
        // The cache owns this copy and may delete it at once if it is too big, so drawing goes on
        // with panel.
        panelPictures().insert(key, new QPixmap(panel), std::max<qint64>(1, kib));
    }
    // Only the rim is blended from the picture; the inside is the plain fill.
    const int rim = int(std::ceil(std::max({r.topLeft, r.topRight, r.bottomLeft, r.bottomRight}) *
                                  (l.superellipse ? 2.0 : 1.0) + l.borderWidth)) + 1;
    // The rim must hold the whole curve and the outline. Radius 16 and border 1 give 18, or 34 for
    // a superellipse, whose curve is reckoned at twice the radius; a 300 x 80 panel with a rim of
    // 34 keeps 232 x 12 inside.
    const QRectF inside = rect.adjusted(rim, rim, -rim, -rim);
    // A panel 60 high has no middle left with a rim of 34, so it is drawn whole.
    if (inside.width() <= 0 || inside.height() <= 0) {
        painter.drawPixmap(rect.topLeft(), panel);
        return;
    }
    const double w = rect.width();
    const double h = rect.height();
    const auto part = [&](double x, double y, double width, double height) {
        // The target is in the painter's units, the source in the picture's pixels, hence the
        // ratio.
        painter.drawPixmap(QRectF(rect.x() + x, rect.y() + y, width, height), panel,
                           QRectF(x * ratio, y * ratio, width * ratio, height * ratio));
    };
    // The side strips run between top and bottom, so no area is drawn twice, which would show as
    // denser patches with a translucent fill.
    part(0, 0, w, rim);
    part(0, h - rim, w, rim);
    part(0, rim, rim, h - 2 * rim);
    part(w - rim, rim, rim, h - 2 * rim);
    painter.fillRect(inside, l.fill);
}

AppAdaptiveShapeLook AppAdaptiveContentPanel::look() const { return appContentPanelLook(this, params_); }

// Targets are set while painting, so a changed theme is picked up with the next paint. Border
// width and shape kind switch at once; colours and radii come from the transitions.
void AppAdaptiveContentPanel::paintEvent(QPaintEvent*) {
    const AppAdaptiveShapeLook l = look();
    fill_->setTarget(l.fill);
    border_->setTarget(l.borderColor);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = l.borderWidth / 2;
    paintShape(p,
               appCornerShape(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radii_->current(), l.superellipse),
               fill_->current(), border_->current(), l.borderWidth);
}

// --- AppAdaptiveSelectorTile ---

AppAdaptiveSelectorTile::AppAdaptiveSelectorTile(QWidget* child, Params params, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      fill_(new AppColorTransition(this)),
      border_(new AppColorTransition(this)),
      radii_(new AppRadiiTransition(this)),
      ripple_(new AppInkRipple(this)),
      clip_(new AppShapeClipOverlay(this, [this] { return shape(); })) {
    setObjectName(QStringLiteral("app-adaptive-selector-tile"));
    ripple_->setInteractive(bool(params_.onTap));
    connect(radii_, &AppRadiiTransition::changed, clip_, qOverload<>(&QWidget::update));
    radii_->setTarget(AppCornerRadii::all(look().radius));
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(params_.padding);
    if (child) {
        // Presses on the child reach the tile this way, so the whole area taps as one.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child);
    }
    // Without a callback the tile takes neither focus nor the pointing hand, and presses pass to
    // its parent.
    if (params_.onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void AppAdaptiveSelectorTile::setError(bool error) {
    params_.error = error;
    update();
}

// On glass the look has a fixed radius of 18, so the new value shows only in the classic look.
void AppAdaptiveSelectorTile::setRadius(double radius) {
    params_.radius = radius;
    radii_->setTarget(AppCornerRadii::all(look().radius));
}

double AppAdaptiveSelectorTile::currentRadius() const { return radii_->current().topLeft; }

QPainterPath AppAdaptiveSelectorTile::shape() const {
    return appCornerShape(QRectF(rect()), radii_->current(), isGlass(this));
}

// On glass the tile has a tinted fill, and an outline is set here only for an error; the classic
// look has a clear fill and an outline whose colour tells the error.
AppAdaptiveShapeLook AppAdaptiveSelectorTile::look() const {
    AppAdaptiveShapeLook look;
    const auto theme = AppTheme::of(this);
    const AppColorScheme& s = theme->scheme;
    if (isGlass(this)) {
        look.superellipse = true;
        look.radius = 18;
        look.fill = withAlpha(s.surfaceContainerHighest, s.dark ? 0.20 : 0.12);
        if (params_.error) {
            look.borderColor = s.error;
            look.borderWidth = 1.4;
        }
        return look;
    }
    look.radius = params_.radius;
    look.fill = QColor(0, 0, 0, 0);
    look.borderColor = params_.error ? standardRed : appThemeNeutralBorderColor(this, kMaterialGrey300);
    look.borderWidth = 1;
    return look;
}

void AppAdaptiveSelectorTile::paintEvent(QPaintEvent*) {
    const AppAdaptiveShapeLook l = look();
    fill_->setTarget(l.fill);
    border_->setTarget(l.borderColor);
    radii_->setTarget(AppCornerRadii::all(l.radius));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At least half a pixel, also without a border: 1.4 gives 0.7 and 1 gives 0.5.
    const double inset = std::max(0.5, l.borderWidth / 2);
    const QPainterPath shape =
        appCornerShape(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radii_->current(), l.superellipse);
    p.fillPath(shape, fill_->current());
    // Between fill and outline, so the ink covers the fill and the outline stays on top.
    ripple_->paint(p, shape, {.focused = hasFocus(), .hovered = hovered_});
    paintShape(p, shape, QColor(0, 0, 0, 0), border_->current(), l.borderWidth);
}

void AppAdaptiveSelectorTile::mousePressEvent(QMouseEvent* event) {
    if (!params_.onTap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    update();
}

// Qt sends the release to the widget that took the press, even outside it; there it ends the press
// without a tap. pressed_ is set only when onTap exists, so the call needs no check, and it comes
// last, after the state is settled.
void AppAdaptiveSelectorTile::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) {
        params_.onTap();
    }
}

void AppAdaptiveSelectorTile::keyPressEvent(QKeyEvent* event) {
    if (params_.onTap &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        params_.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AppAdaptiveSelectorTile::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        hovered_ = event->type() == QEvent::HoverEnter;
        update();
    }
    return QWidget::event(event);
}

// --- AppBottomNavigationClearance ---

void AppBottomNavigationClearance::publish(QWidget* root, double clearance) {
    // A value that was never set is invalid, so the first publish goes through even at 0; the same
    // value again is dropped.
    const QVariant old = root->property(clearanceKey);
    // Not-a-number never equals itself, so it always counts as a change.
    if (old.isValid() && old.toDouble() == clearance) {
        return;
    }
    setScopeValue(root, clearanceKey, clearance);
}

double AppBottomNavigationClearance::of(const QWidget* widget) {
    return nearestScopeValue<double>(widget, clearanceKey).value_or(0.0);
}

double AppBottomNavigationClearance::forBottomPadding(double bottomPadding) {
    // A padding of 0 gives 88 and one of 34 gives 114.
    return std::max(bottomPadding, 8.0) + 80;
}

// --- AppAdaptiveFloatingActionButton ---

AppAdaptiveFloatingActionButton::AppAdaptiveFloatingActionButton(VerdaneIcon icon, std::function<void()> onPressed,
                                                                 QString tooltip, QString key, QWidget* parent)
    : QWidget(parent),
      icon_(icon),
      onPressed_(std::move(onPressed)),
      tooltip_(std::move(tooltip)),
      key_(std::move(key)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // never squeezed below the 56 x 56 button
    rebuild();
}

// Read back from the margin that rebuild() set, so no second copy of the value has to be kept in
// step; 0 before there is content.
int AppAdaptiveFloatingActionButton::clearance() const {
    return content_ && content_->layout() ? content_->layout()->contentsMargins().bottom() : 0;
}

bool AppAdaptiveFloatingActionButton::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange || isScopeChange(event)) {
        rebuild();
    }
    return QWidget::event(event);
}

void AppAdaptiveFloatingActionButton::rebuild() {
    const bool glass = isGlass(this);
    // Rounded to whole pixels, with negatives and not-a-number turned to 0, since max() keeps its
    // first argument when the comparison fails.
    const int clearanceNow = glass ? int(std::lround(std::max(0.0, AppBottomNavigationClearance::of(this)))) : 0;
    // The classic fill is fixed when built: a button made before it reached its
    // window is built again in that window's theme, or its glyph (painted in
    // the current theme) may match the old fill.
    const QColor fill = glass ? QColor() : AppTheme::of(this)->scheme.primaryContainer;
    // An event that changes none of the three keeps the widgets. On glass the fill is an invalid
    // colour, so new theme colours do not rebuild; the glyph reads its colour when painting.
    if (builtGlass_ == glass && clearance() == clearanceNow && builtFill_ == fill) {
        return;
    }
    builtGlass_ = glass;
    builtFill_ = fill;
    if (content_) {
        // Later: a scope change may be walking the old widgets right now.
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, clearanceNow);
    if (clearanceNow > 0) {
        content->setObjectName(QStringLiteral("adaptive-liquid-fab-navigation-clearance"));
    }
    if (glass) {
        auto* surface = new AppGlassSurface;
        surface->setBorderRadius(AppCornerRadii::all(20));
        surface->setElevated(true);
        surface->setPressable(true);
        // The key names the glass surface here and the tool button in the classic branch, so a
        // search by name finds the button in either look.
        surface->setObjectName(key_);
        if (!tooltip_.isEmpty()) {
            surface->setToolTip(tooltip_);
        }
        auto* hit = new FabGlyphButton(icon_, &primaryOf);
        hit->setObjectName(QStringLiteral("adaptive-liquid-fab-hit-target"));
        hit->setFixedSize(56, 56);
        hit->setStyleSheet(QStringLiteral("QToolButton { border-radius: 20px; %1 }").arg(fixed56));
        hit->setProperty("inkRadius", 20);
        connect(hit, &QToolButton::clicked, this, [this] {
            if (onPressed_)
                onPressed_();
        });
        surface->setChild(hit);
        column->addWidget(surface);
        button_ = surface;
    } else {
        auto* classic = new FabGlyphButton(icon_, &onPrimaryContainerOf);
        classic->setObjectName(key_);
        classic->setFixedSize(56, 56);
        const double corner = AppTheme::of(this)->radii.floatingActionButton;
        classic->setProperty("inkRadius", corner);
        classic->setToolTip(tooltip_);
        const AppColorScheme& s = AppTheme::of(this)->scheme;
        // The corner goes in by a second call as it is a number; the first has replaced %1 to %3,
        // leaving %4. name() writes no alpha, so the hover tint is blended into the fill
        // beforehand.
        classic->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: %4px; %3 }"
                                              "QToolButton:hover { background: %2; }")
                                   .arg(s.primaryContainer.name(),
                                        compositeOver(withAlpha(s.onPrimaryContainer, 0.08), s.primaryContainer).name(),
                                        fixed56)
                                   .arg(corner));
        connect(classic, &QToolButton::clicked, this, [this] {
            if (onPressed_)
                onPressed_();
        });
        column->addWidget(classic);
        button_ = classic;
    }
    content_ = content;
    layout()->addWidget(content);
    // Shown now, not on a later turn: until then the fixed-size layout would
    // count it as empty and shrink the button to nothing where it was placed.
    content->show();
}

}  // namespace verdane
