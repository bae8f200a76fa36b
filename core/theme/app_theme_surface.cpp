/*
 * Paints glass panels whose fill is a blurred picture of what lies under them. A capture watches
 * the widgets behind its target and renders them into an image after they paint or move. The clip
 * overlay uses that image to cover children's corners that stick out of the rounded shape, and the
 * frost blurs the same image for the panel. The glass surface picks its look from theme, contrast
 * and nesting, turns the capture on or off to match, and shrinks slightly while pressed. The
 * selection lens and the backdrop just fill themselves from the theme and need no capture.
 */
#include "core/theme/app_theme_surface.h"

#include "core/theme/app_system_ui.h"

#include "core/theme/app_color_transition.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace verdane {
namespace {

constexpr const char* glassContentKey = "verdaneGlassMaterial";
constexpr const char* stableFrostKey = "verdaneStableFrost";
// Glass press feedback and the selection lens.
constexpr std::chrono::milliseconds glassFeedbackDuration{120};
// Room for the shadow (offset 0, 5; blur 18) around an elevated panel.
const QMargins elevatedMargins(12, 8, 12, 16);

// Averages each pixel with `radius` neighbours on either side. The sums are kept running: a step
// adds the pixel entering the window and subtracts the one leaving, so the cost per pixel does not
// grow with the radius. Clamped indices repeat the edge pixels: with radius 1, a row a, b, c
// starts with (a + a + b) / 3. The pixels must be 32-bit premultiplied, or the colour of
// transparent ones would bleed in.
void boxBlurHorizontal(QImage& img, int radius) {
    const int w = img.width(), h = img.height();
    std::vector<QRgb> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::copy(row, row + w, line.begin());
        int sums[4] = {0, 0, 0, 0};
        auto add = [&](QRgb p, int sign) {
            sums[0] += sign * qAlpha(p);
            sums[1] += sign * qRed(p);
            sums[2] += sign * qGreen(p);
            sums[3] += sign * qBlue(p);
        };
        const int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i)
            add(line[std::size_t(std::clamp(i, 0, w - 1))], 1);
        for (int x = 0; x < w; ++x) {
            row[x] = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
            add(line[std::size_t(std::clamp(x + radius + 1, 0, w - 1))], 1);
            add(line[std::size_t(std::clamp(x - radius, 0, w - 1))], -1);
        }
    }
}

QImage transposed(const QImage& img) { return img.transformed(QTransform(0, 1, 1, 0, 0, 0)); }

// Captures running now: the paints they cause are no change of what lies
// behind any surface, so no capture answers them with another.
thread_local int capturesRunning = 0;

// The widgets from the target's window down to the target.
QList<QWidget*> chainTo(QWidget* target) {
    // Stops at the first window, so a dialog's chain begins at the dialog itself; the window under
    // it is reached through windowBelow.
    QList<QWidget*> chain;
    for (QWidget* w = target; w; w = w->parentWidget()) {
        chain.prepend(w);
        if (w->isWindow())
            break;
    }
    return chain;
}

// The window seen through the target's translucent window (a dialog route).
QWidget* windowBelow(const QWidget* target) {
    // Both conditions matter: an opaque window hides what is below it, and without a parent there
    // is no window to look up.
    QWidget* own = target->window();
    if (own->testAttribute(Qt::WA_TranslucentBackground) && own->parentWidget()) {
        return own->parentWidget()->window();
    }
    return nullptr;
}

// Calls `f` on the shown children of `parent` stacked under `above`, bottom first.
template <typename F>
void forEachChildBelow(QWidget* parent, const QWidget* above, F f) {
    for (QObject* object : parent->children()) {
        if (object == above)
            break;
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible())
            f(child);
    }
}

// The area of `target` in the coordinates of `widget` (any window).
QRect areaIn(const QWidget* widget, const QWidget* target) {
    return QRect(widget->mapFromGlobal(target->mapToGlobal(QPoint(0, 0))), target->size());
}

bool isInside(const QPainterPath& shape, const QRectF& box) {
    // The shapes are convex: a box is inside when its corners are.
    return shape.contains(box.topLeft()) && shape.contains(box.topRight()) && shape.contains(box.bottomLeft()) &&
           shape.contains(box.bottomRight());
}

AppCornerRadii lerpRadii(const AppCornerRadii& a, const AppCornerRadii& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.topLeft, b.topLeft), mix(a.topRight, b.topRight), mix(a.bottomRight, b.bottomRight),
            mix(a.bottomLeft, b.bottomLeft)};
}

}  // namespace

// --- AppBackdropCapture ---

AppBackdropCapture::AppBackdropCapture(QWidget* target) : QObject(target), target_(target) {}

// The capture costs event filters on the widgets behind the target and a render after their
// paints, so it runs only on demand. Switching it off keeps the last image, and a capture already
// queued then returns without work.
void AppBackdropCapture::setActive(bool active) {
    if (active_ == active) {
        return;
    }
    active_ = active;
    if (active_) {
        target_->installEventFilter(this);
        rewatch();
        schedule();
        return;
    }
    target_->removeEventFilter(this);
    for (const QPointer<QWidget>& w : std::as_const(watched_)) {
        if (w)
            w->removeEventFilter(this);
    }
    watched_.clear();
}

// Rebuilds the filters from scratch, because siblings come, go and restack; the QPointers skip
// widgets destroyed meanwhile. The target is not in this list: its filter comes from setActive and
// must outlive this call.
void AppBackdropCapture::rewatch() {
    for (const QPointer<QWidget>& w : std::as_const(watched_)) {
        if (w)
            w->removeEventFilter(this);
    }
    watched_.clear();
    auto watch = [this](QWidget* w) {
        w->installEventFilter(this);
        watched_.append(w);
    };
    if (QWidget* below = windowBelow(target_)) {
        watch(below);
    }
    const QList<QWidget*> chain = chainTo(target_);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        watch(chain[i]);
        forEachChildBelow(chain[i], chain[i + 1], watch);
    }
}

void AppBackdropCapture::schedule() {
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    // Never inside the paint that told us: the capture paints those widgets again.
    QTimer::singleShot(0, this, &AppBackdropCapture::capture);
}

bool AppBackdropCapture::eventFilter(QObject* watched, QEvent* event) {
    // The counter is shared by the captures of a thread, since rendering for one target also
    // paints widgets that another one watches.
    if (capturesRunning > 0 || !active_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::Paint:
            // A paint counts only where it touches the area behind the target. The target's own
            // paints do not alter what lies behind it.
            if (watched != target_ && static_cast<QPaintEvent*>(event)->region().intersects(
                                          areaIn(static_cast<QWidget*>(watched), target_))) {
                schedule();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::ParentChange:
            // No overlap test here: a sibling that has just moved away no longer overlaps, yet the
            // picture behind the target has changed.
            schedule();
            break;
        default:
            break;
    }
    return false;
}

void AppBackdropCapture::capture() {
    // Cleared before the early returns, or a capture skipped while the target is hidden would
    // block every later one. The target's Show event asks for the next.
    scheduled_ = false;
    if (!active_ || !target_->isVisible() || target_->size().isEmpty()) {
        return;
    }
    rewatch();
    // The image is sized in device pixels: 100 x 40 at ratio 2 becomes 200 x 80. The ratio set on
    // it lets the painter keep working in widget coordinates.
    const qreal ratio = target_->devicePixelRatioF();
    QImage image(target_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    ++capturesRunning;
    {
        QPainter painter(&image);
        auto renderPart = [&](QWidget* widget, QWidget::RenderFlags flags) {
            // Draws just the overlap, at its place within the target. If a target 50 wide starts
            // 10 to the left of a sibling 100 wide, `area` begins at x = -10; the part begins at
            // 0, is 40 wide and lands at x = 10 of the image.
            const QRect area = areaIn(widget, target_);
            const QRect part = area & widget->rect();
            if (!part.isEmpty()) {
                widget->render(&painter, part.topLeft() - area.topLeft(), QRegion(part), flags);
            }
        };
        if (QWidget* below = windowBelow(target_)) {
            renderPart(below, QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        // Each ancestor without its children, then its children under the path.
        // A widget rendered alone is filled with its palette, so only those that
        // fill their background on screen (an opaque window, auto-filled
        // widgets) are rendered with it; a translucent window would be cleared.
        auto background = [](const QWidget* w, bool root) {
            const bool fills = w->autoFillBackground() || (root && !w->testAttribute(Qt::WA_TranslucentBackground));
            return fills ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
        };
        const QList<QWidget*> chain = chainTo(target_);
        for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
            renderPart(chain[i], background(chain[i], i == 0 && chain[i]->isWindow()));
            forEachChildBelow(chain[i], chain[i + 1], [&](QWidget* child) {
                renderPart(child, background(child, false) | QWidget::DrawChildren);
            });
        }
    }
    --capturesRunning;
    // An equal image emits nothing. This ends the cycle in which a new image repaints the target,
    // that repaint also paints the widgets behind it, and those ask for another capture.
    if (image != image_) {
        image_ = std::move(image);
        Q_EMIT changed();
    }
}

// --- AppRadiiTransition ---

AppRadiiTransition::AppRadiiTransition(QWidget* owner, std::chrono::milliseconds length, QEasingCurve::Type curve)
    : AppEasedTransition(owner, length, curve) {}

// A target that arrives during an ease starts from the radii shown at that moment, so the shape
// does not jump. If ease returns false, the end value is set and announced here instead of in
// step.
void AppRadiiTransition::setTarget(const AppCornerRadii& target) {
    if (started() && target == target_) {
        return;
    }
    from_ = current_;
    target_ = target;
    // A view that is not shown yet takes its shape at once.
    if (!ease(!owner()->isVisible())) {
        from_ = current_ = target;
        owner()->update();
        Q_EMIT changed();
    }
}

void AppRadiiTransition::step(double progress) {
    current_ = lerpRadii(from_, target_, progress);
    owner()->update();
    Q_EMIT changed();
}

// --- AppShapeClipOverlay ---

AppShapeClipOverlay::AppShapeClipOverlay(QWidget* owner, Shape shape)
    : QWidget(owner), owner_(owner), shape_(std::move(shape)), capture_(new AppBackdropCapture(owner)) {
    setObjectName(QStringLiteral("app-shape-clip-overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(owner_->rect());
    owner_->installEventFilter(this);
    connect(capture_, &AppBackdropCapture::changed, this, qOverload<>(&QWidget::update));
    show();
}

void AppShapeClipOverlay::setForeground(std::function<void(QPainter&)> paint) {
    foreground_ = std::move(paint);
    update();
}

void AppShapeClipOverlay::setUnderlay(std::function<void(QPainter&)> paint) {
    underlay_ = std::move(paint);
    update();
}

void AppShapeClipOverlay::setKeepCapture(bool keep) {
    keepCapture_ = keep;
    if (keep)
        capture_->setActive(true);
}

bool AppShapeClipOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_) {
        if (event->type() == QEvent::Resize) {
            setGeometry(owner_->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // New children are stacked on top, so the overlay moves back above them; otherwise it
            // could not cover their corners.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != this && child->isWidgetType())
                raise();
        }
    }
    return false;
}

// Gives the region outside the shape that some child's rectangle still covers. A child filling a
// rounded owner yields the four corners; one whose box lies within the shape adds nothing, and if
// that holds for all of them the path is empty. The shape is asked for anew each time, so the
// region follows radius and press animations.
QPainterPath AppShapeClipOverlay::exposedCorners() const {
    const QPainterPath shape = shape_();
    QPainterPath covered;
    for (QObject* object : owner_->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child == this || child->isWindow() || !child->isVisible())
            continue;
        const QRectF box = child->geometry();
        if (!isInside(shape, box))
            covered.addRect(box);
    }
    if (covered.isEmpty()) {
        return {};
    }
    QPainterPath outside;
    outside.addRect(QRectF(owner_->rect()));
    return outside.subtracted(shape).intersected(covered);
}

void AppShapeClipOverlay::paintEvent(QPaintEvent*) {
    const QPainterPath exposed = exposedCorners();
    // Decided on each paint, so the capture stops once no corner sticks out and nobody keeps it.
    // Just after it starts the image may be null; its changed signal then brings the paint that
    // fills the corners.
    capture_->setActive(keepCapture_ || !exposed.isEmpty());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage& behind = capture_->image();
    if (!exposed.isEmpty() && !behind.isNull()) {
        // What lies behind, faded in by how much of each pixel is outside.
        QImage layer(behind.size(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(behind.devicePixelRatio());
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.fillPath(exposed, Qt::black);
        // SourceIn scales the backdrop by the alpha of the black mask: a pixel half outside the
        // shape gets it at half strength, which gives a smooth edge over the child.
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.drawImage(QPointF(0, 0), behind);
        if (underlay_) {
            // SourceAtop leaves the layer's alpha alone, so the underlay shows in the corners and
            // nowhere else. It restores what the owner painted there and the child then covered,
            // such as a shadow.
            lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            underlay_(lp);
        }
        lp.end();
        p.drawImage(QPointF(0, 0), layer);
    }
    if (foreground_) {
        foreground_(p);
    }
}

void markAppStableFrostScope(QWidget* widget) { setScopeMarker(widget, stableFrostKey); }

QImage appBlurImage(const QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) {
        return image;
    }
    // Work at half size: the blur hides the resolution and it costs a quarter.
    QImage small = image
                       .scaled(std::max(1, image.width() / 2), std::max(1, image.height() / 2), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Halving the image halves the sigma. For sigma 20, s is 10: the root of 12 * 100 / 3 + 1 =
    // 401 is about 20.02, half of that rounds to 10, and each box is 21 pixels wide.
    const double s = sigma / 2.0;
    // Three box passes of this radius approximate a Gaussian of sigma s.
    const int radius = std::max(1, int(std::lround(std::sqrt(12.0 * s * s / 3.0 + 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass)
        boxBlurHorizontal(small, radius);
    // Turning the image makes its columns into rows, so the same row blur does the vertical
    // passes; the second turn restores the orientation.
    small = transposed(small);
    for (int pass = 0; pass < 3; ++pass)
        boxBlurHorizontal(small, radius);
    small = transposed(small);
    return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// --- AppGlassFrost ---

AppGlassFrost::AppGlassFrost(AppBackdropCapture* capture, QObject* parent) : QObject(parent), capture_(capture) {
    setObjectName(QStringLiteral("liquid-glass-frost"));
}

// A QImage's cache key changes with its content, so the blur runs once per new capture or sigma,
// however many paints ask for it. Until the first capture is done the result is null, and callers
// must allow for that.
const QImage& AppGlassFrost::image(double sigma) {
    const QImage& behind = capture_->image();
    if (!behind.isNull() && (behind.cacheKey() != key_ || sigma != sigma_)) {
        image_ = appBlurImage(behind, sigma);
        key_ = behind.cacheKey();
        sigma_ = sigma;
    }
    return image_;
}

// --- AppGlassSurface ---

AppGlassSurface::AppGlassSurface(QWidget* parent)
    : QWidget(parent),
      radiiTransition_(new AppRadiiTransition(this)),
      fillTransition_(new AppColorTransition(this)),
      outlineTransition_(new AppColorTransition(this)),
      overlay_(new AppShapeClipOverlay(this, [this] { return currentShape(); })) {
    setAttribute(Qt::WA_TranslucentBackground);
    setScopeMarker(this, glassContentKey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    radiiTransition_->setTarget(radii_);
    // The overlay repaints on its own: an opaque child can hide this surface's updates.
    connect(radiiTransition_, &AppRadiiTransition::changed, overlay_, qOverload<>(&QWidget::update));
    // Drawn by the overlay because children would cover an outline painted by the surface itself.
    // The underlay repeats the shadow in the corners taken back from the children.
    overlay_->setForeground([this](QPainter& p) { paintOutline(p); });
    overlay_->setUnderlay([this](QPainter& p) { paintShadow(p); });
    connect(overlay_->backdrop(), &AppBackdropCapture::changed, this, qOverload<>(&QWidget::update));
}

void AppGlassSurface::setBorderRadius(const AppCornerRadii& radii) {
    radii_ = radii;
    radiiTransition_->setTarget(radii_);
}

AppCornerRadii AppGlassSurface::currentBorderRadius() const { return radiiTransition_->current(); }

QPainterPath AppGlassSurface::currentShape() const {
    const QRectF panel = panelRect();
    const QPainterPath shape = superellipseRect(panel, radiiTransition_->current());
    if (scale_ == 1.0) {
        return shape;
    }
    const QPointF c = panel.center();
    // QTransform applies the last call first: the centre goes to the origin, the shape is scaled,
    // then it moves back. At 0.985 a panel 200 wide shrinks to 197, 1.5 on each side. It must
    // match applyPressScale, or the corners would be cut to another shape than the one painted.
    return QTransform().translate(c.x(), c.y()).scale(scale_, scale_).translate(-c.x(), -c.y()).map(shape);
}

QMargins AppGlassSurface::shadowMargins() const { return elevated_ ? elevatedMargins : QMargins(); }

// The layout margins hold the padding plus the room for the shadow: padding 10 on an elevated
// surface gives 22, 18, 22 and 26. That is why setElevated calls this again with the stored
// padding.
void AppGlassSurface::setPadding(const QMargins& padding) {
    padding_ = padding;
    layout()->setContentsMargins(padding_ + shadowMargins());
}

void AppGlassSurface::setElevated(bool elevated) {
    elevated_ = elevated;
    setPadding(padding_);
    update();
}

void AppGlassSurface::setPressable(bool pressable) {
    if (pressable_ == pressable) {
        return;
    }
    pressable_ = pressable;
    watchSubtree(this, pressable_);
    // This still works with pressable_ already false, because setPressedFlag then refuses only a
    // press, not a release.
    if (!pressable_) {
        endPress();
    }
}

// Mouse and touch events go to the deepest widget, and a child that accepts them keeps them from
// its parents. The surface therefore filters every widget below it as well as itself.
void AppGlassSurface::watchSubtree(QWidget* root, bool watch) {
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(widgets)) {
        if (watch) {
            w->installEventFilter(this);
        } else {
            w->removeEventFilter(this);
        }
    }
}

void AppGlassSurface::setChild(QWidget* child) {
    if (child_) {
        child_->deleteLater();
    }
    child_ = child;
    if (child_) {
        layout()->addWidget(child_);
    }
}

bool AppGlassSurface::nested() const {
    // The marker on this surface itself does not count; only a surface above.
    return parentWidget() && hasScopeMarker(parentWidget(), glassContentKey);
}

// The cases have a rank. Outside the glass family the surface is a plain fill. High contrast comes
// next, even when nested: a solid container colour and a 1.5 outline replace the blur. A nested
// surface takes an 80% fill and no shadow, as the surface around it already provides the glass.
// Only one that is neither gets frost.
AppGlassSurface::Look AppGlassSurface::look() const {
    const auto theme = AppTheme::of(this);
    const AppThemeVisuals visuals = AppThemeVisuals::of(this);
    const AppColorScheme& s = theme->scheme;
    const bool liquid = visuals.family == AppThemeFamily::liquidGlass;
    const bool highContrast = AppMediaData::of(this).highContrast;
    const bool isNested = nested();
    Look look;
    if (!liquid) {
        look.fill = s.surfaceContainerLowest;
        return look;
    }
    look.fill = highContrast ? s.surfaceContainerHigh
                : isNested   ? withAlpha(s.surfaceContainerHigh, 0.8)
                             : visuals.glassFill;
    look.frost = !highContrast && !isNested;
    look.outline = true;
    look.outlineColor = highContrast ? s.outline : visuals.glassBorder;
    look.outlineWidth = highContrast ? 1.5 : 1.0;
    look.shadow = elevated_ && !isNested;
    return look;
}

QRect AppGlassSurface::panelRect() const { return rect().marginsRemoved(shadowMargins()); }

void AppGlassSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    const AppThemeVisuals visuals = AppThemeVisuals::of(this);
    // Targets are set on each paint, so after a theme change a repaint is enough to start the
    // fade. syncFrost has to come before frost_ is used below, since it creates it. The shadow
    // saves and restores the painter, so the press scale set after it is not applied twice.
    fillTransition_->setTarget(l.fill);
    outlineTransition_->setTarget(l.outline ? l.outlineColor : QColor(0, 0, 0, 0));
    syncFrost(l.frost);
    const QColor fill = fillTransition_->current();
    const AppCornerRadii radii = radiiTransition_->current();
    paintShadow(p);
    QRectF panel = panelRect();
    applyPressScale(p, panel);
    const QPainterPath shape = superellipseRect(panel, radii);
    if (!l.frost) {
        p.fillPath(shape, fill);
        return;
    }
    const QImage& frost = frost_->image(visuals.blurSigma);
    p.save();
    p.setClipPath(shape);
    // Before the first capture the panel shows its gradient alone. The frost pictures the whole
    // surface including the shadow margins, so it is stretched over rect(), not the panel, and the
    // clip cuts it to the shape.
    if (!frost.isNull()) {
        p.drawImage(QRectF(rect()), frost);
    }
    QLinearGradient gradient(panel.topLeft(), panel.bottomRight());
    gradient.setColorAt(0, compositeOver(visuals.glassHighlight, fill));
    gradient.setColorAt(1, fill);
    p.fillPath(shape, gradient);
    p.restore();
}

// Creates or deletes the frost only when the need has changed, so it can be called on each paint.
// Without frost the blurred image is freed, and the capture runs for exposed corners alone.
void AppGlassSurface::syncFrost(bool frost) {
    if (frost && !frost_) {
        frost_ = new AppGlassFrost(overlay_->backdrop(), this);
    } else if (!frost && frost_) {
        delete frost_;
        frost_ = nullptr;
    }
    overlay_->setKeepCapture(frost);
}

void AppGlassSurface::applyPressScale(QPainter& p, const QRectF& panel) const {
    if (scale_ != 1.0) {
        const QPointF c = panel.center();
        p.translate(c);
        p.scale(scale_, scale_);
        p.translate(-c);
    }
}

void AppGlassSurface::paintShadow(QPainter& p) {
    if (!look().shadow) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRectF panel = panelRect();
    applyPressScale(p, panel);
    const AppCornerRadii radii = radiiTransition_->current();
    // One soft shadow: offset (0, 5), blur radius 18, drawn as fading rings.
    for (int i = 6; i >= 1; --i) {
        // Ring 6 comes first, 9 pixels beyond the panel at about 0.06 of the shadow's alpha; ring
        // 1 comes last, 1.5 out at 0.35. The fills overlap, so the shadow darkens towards the
        // panel. With the offset of 5 the outer ring reaches 4 above, 9 to each side and 14 below,
        // which fits the elevated margins of 8, 12 and 16.
        QColor c = AppThemeVisuals::of(this).glassShadow;
        c.setAlphaF(c.alphaF() * float(0.35 / i));
        p.fillPath(superellipseRect(panel.translated(0, 5).adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5), radii), c);
    }
    p.restore();
}

void AppGlassSurface::paintOutline(QPainter& p) {
    const Look l = look();
    const QColor color = outlineTransition_->current();
    if (!l.outline || color.alpha() == 0) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRectF panel = panelRect();
    applyPressScale(p, panel);
    p.setPen(QPen(color, l.outlineWidth));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so the half-pixel inset puts a line of width 1 just inside
    // the panel. At 1.5 a quarter of a pixel reaches beyond it.
    p.drawPath(superellipseRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), radiiTransition_->current()));
    p.restore();
}

void AppGlassSurface::setPressedFlag(bool pressed) {
    if (!pressable_ && pressed) {
        return;
    }
    if (pressed_ == pressed) {
        return;
    }
    pressed_ = pressed;
    const double target = (pressed_ && !AppMotion::reduce(this)) ? 0.985 : 1.0;
    const auto length = AppMotion::duration(this, glassFeedbackDuration);
    if (!pressAnimation_) {
        pressAnimation_ = new QVariantAnimation(this);
        pressAnimation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            scale_ = v.toDouble();
            update();
            overlay_->update();
        });
    }
    // Stopped before either branch, or a running animation would overwrite the scale set without
    // one.
    pressAnimation_->stop();
    if (length.count() == 0) {
        scale_ = target;
        update();
        overlay_->update();
        return;
    }
    pressAnimation_->setDuration(int(length.count()));
    // Starts from the scale shown now: a release at 0.99 runs from 0.99 to 1 without a jump.
    pressAnimation_->setStartValue(scale_);
    pressAnimation_->setEndValue(target);
    pressAnimation_->start();
}

void AppGlassSurface::pressFrom(QWidget* target) {
    // The deepest widget sees the press first; an ignored press that travels
    // on to its parents keeps it as the target.
    if (!pressTarget_) {
        pressTarget_ = target;
        // A widget deleted under the pointer never delivers a release, so its destruction ends the
        // press.
        pressTargetGone_ = connect(target, &QObject::destroyed, this, [this] { endPress(); });
    }
    setPressedFlag(true);
}

void AppGlassSurface::endPress() {
    disconnect(pressTargetGone_);
    pressTarget_ = nullptr;
    setPressedFlag(false);
}

bool AppGlassSurface::eventFilter(QObject* watched, QEvent* event) {
    if (!pressable_ || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved: {
            // A new child gets the filter with its whole subtree, and that filter reports what is
            // added under it later. For a child being destroyed the cast can give null; the
            // destroyed connection then ends a press it held.
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
            if (!child || child->isWindow())
                break;
            const bool added = event->type() == QEvent::ChildAdded;
            watchSubtree(child, added);
            // Content taken out while it holds the press ends it.
            if (!added && pressTarget_ && (child == pressTarget_ || child->isAncestorOf(pressTarget_)))
                endPress();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            // Not from a window of its own below the surface (a dialog it opened).
            if (widget->window() == window())
                pressFrom(widget);
            break;
        case QEvent::MouseButtonRelease:
            // With two buttons held, letting go of one keeps the press; the last one ends it.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                endPress();
            break;
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            endPress();
            break;
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            // The pointer's widget went away, or its window lost the pointer and
            // may never see the release: a cancel.
            if (widget == pressTarget_)
                endPress();
            break;
        default:
            break;
    }
    return false;
}

bool AppGlassSurface::event(QEvent* event) {
    // The look follows the theme, the media data and the nesting.
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
        // Done ahead of the next paint, so the capture already starts or stops when the theme,
        // contrast or parent changes.
        syncFrost(look().frost);
    }
    return QWidget::event(event);
}

AppGlassSelectionLens::AppGlassSelectionLens(QWidget* parent)
    : QWidget(parent),
      fill_(new AppColorTransition(this, glassFeedbackDuration, QEasingCurve::OutCubic)),
      side_(new AppColorTransition(this, glassFeedbackDuration, QEasingCurve::OutCubic)),
      shape_(new AppRadiiTransition(this, glassFeedbackDuration, QEasingCurve::OutCubic)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    syncTargets();
}

void AppGlassSelectionLens::setEmphasized(bool emphasized) {
    emphasized_ = emphasized;
    syncTargets();
}

void AppGlassSelectionLens::setRadius(double radius) {
    radius_ = radius;
    syncTargets();
}

QColor AppGlassSelectionLens::fillColor() const {
    const auto theme = AppTheme::of(this);
    if (AppMediaData::of(this).highContrast) {
        return theme->scheme.secondaryContainer;
    }
    // Emphasis lays 6% of the primary colour over the theme's tint. Without it the upper colour
    // has alpha 0 and the tint comes through unchanged.
    return compositeOver(withAlpha(theme->scheme.primary, emphasized_ ? 0.06 : 0.0),
                         AppThemeVisuals::of(this).selectionTint);
}

QColor AppGlassSelectionLens::sideColor() const {
    const QColor primary = AppTheme::of(this)->scheme.primary;
    // A transparent primary, not plain transparent: both ends of the fade to high contrast share
    // one hue and differ only in alpha.
    return AppMediaData::of(this).highContrast ? primary : withAlpha(primary, 0.0);
}

QColor AppGlassSelectionLens::currentFillColor() const { return fill_->current(); }
QColor AppGlassSelectionLens::currentSideColor() const { return side_->current(); }
double AppGlassSelectionLens::currentRadius() const { return shape_->current().topLeft; }

// The setters and scope changes all end here. They move only the targets; paintEvent reads the
// transitions' current values, so a change made halfway through a fade is picked up from there.
void AppGlassSelectionLens::syncTargets() {
    fill_->setTarget(fillColor());
    side_->setTarget(sideColor());
    shape_->setTarget(AppCornerRadii::all(radius_));
}

bool AppGlassSelectionLens::event(QEvent* event) {
    // The colours follow the theme and the media data above.
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::ParentChange) {
        syncTargets();
    }
    return QWidget::event(event);
}

void AppGlassSelectionLens::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the outer half of the side's stroke, which the widget's edge
    // would otherwise cut off.
    const QPainterPath shape =
        superellipseRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppCornerRadii::all(currentRadius()));
    p.fillPath(shape, currentFillColor());
    if (const QColor side = currentSideColor(); side.alpha() > 0) {
        p.setPen(QPen(side, sideWidth));
        p.drawPath(shape);
    }
}

AppThemeBackdrop::AppThemeBackdrop(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppSystemUiRegion(std::nullopt, std::nullopt, child));
    syncKey();
}

bool AppThemeBackdrop::event(QEvent* event) {
    if (event->type() == AppScopeChangedEvent::eventType()) {
        syncKey();
    }
    return QWidget::event(event);
}

// Outside the glass family the name is empty, so a lookup by name finds the backdrop only while
// glass is on.
void AppThemeBackdrop::syncKey() {
    setObjectName(AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass
                      ? QStringLiteral("liquid-glass-backdrop")
                      : QString());
}

void AppThemeBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Filled in the paint event, so a capture that renders this widget as an ancestor gets the
    // colour without auto-fill, and glass above it has that colour to blur.
    p.fillRect(rect(), AppTheme::of(this)->scheme.surface);
}

}  // namespace verdane
