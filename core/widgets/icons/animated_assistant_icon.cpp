/*
 * Animates an icon and the edge of a framed widget through graphics effects. AssistantMotion is
 * the clock of both: it loops a value from 0 to 1 and signals each step to the effect, which
 * stores it and repaints. In the liquid glass family the icon gets a passing white band with a
 * halo and the frame a glow in the onSurface colour; otherwise both use a turning rainbow. Show,
 * Hide and scope change events make the clock decide again whether to run.
 */
#include "core/widgets/icons/animated_assistant_icon.h"

#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"

#include <QConicalGradient>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace verdane {
namespace {

using std::chrono::milliseconds;

bool isLiquid(const QWidget* w) { return AppThemeVisuals::of(w).family == AppThemeFamily::liquidGlass; }

// Show and Hide alter the visibility that decide() reads; after a scope change the theme and the
// motion setting have to be read afresh.
bool isMotionEvent(const QEvent* e) {
    return e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == AppScopeChangedEvent::eventType();
}

// The rainbow as a sweep turning clockwise by `turns` of a full circle.
QConicalGradient rainbowSweep(QPointF centre, double turns, const QList<QColor>& colors) {
    // Qt's conical gradient runs counter-clockwise; reversing the stops and
    // the rotation gives the clockwise sweep.
    QConicalGradient gradient(centre, -turns * 360.0);
    // Needs at least two colours, because n - 1 is the divisor. With seven, the second colour
    // lands at 1 - 1/6 = 0.833, which is 300 degrees counter-clockwise and so 60 degrees
    // clockwise.
    const int n = int(colors.size());
    for (int i = 0; i < n; ++i) {
        gradient.setColorAt(1.0 - double(i) / (n - 1), colors[i]);
    }
    return gradient;
}

// A premultiplied copy of `source` with every pixel's colour set to `color`.
QImage tinted(const QImage& source, const QColor& color) {
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps the alpha already in the image and replaces only the colour, so soft edges
    // stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), color);
    return out;
}

// Flutter-style blur radius to a Gaussian sigma.
double sigmaOf(double blurRadius) { return blurRadius * 0.57735 + 0.5; }

// Redraws the icon from a pixmap of its box on each new value. The effect is a child of its owner,
// so the plain owner_ pointer cannot outlive the widget.
class ShimmerEffect : public QGraphicsEffect {
public:
    ShimmerEffect(AssistantIconEffect* owner, double size) : QGraphicsEffect(owner), owner_(owner), size_(size) {}
    void setValue(double v) {
        value_ = v;
        update();
    }

    QRectF boundingRectFor(const QRectF& rect) const override {
        const double p = owner_->liquid() ? 0.2 * size_ : 0;
        return rect.adjusted(-p, -p, p, p);
    }

protected:
    void draw(QPainter* painter) override {
        QPoint at;
        // NoPad asks for the box alone, without the margin from boundingRectFor(); `at` receives
        // its position in logical coordinates.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        const QImage icon = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QSizeF box = icon.deviceIndependentSize();
        if (!owner_->liquid()) {
            // The icon's pixels replaced by the turning rainbow.
            QImage out = icon;
            QPainter p(&out);
            // Only the icon's covered pixels take the gradient; a value of 0.25 shows it a quarter
            // turn clockwise.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(0, 0), box),
                       rainbowSweep(QRectF(QPointF(0, 0), box).center(), value_, assistantRainbow()));
            // The painter must let go of the image before the image is drawn elsewhere.
            p.end();
            painter->drawImage(at, out);
            return;
        }
        const AssistantShimmerFrame frame = AssistantShimmerFrame::at(value_);
        if (frame.glow > 0) {
            // Two halos are laid below the icon, a tight strong one and a wide faint one, both
            // scaled by the icon's size.
            for (const auto& [opacity, radius] : {std::pair{0.85, 0.08}, std::pair{0.4, 0.2}}) {
                // Three sigmas hold nearly all of a Gaussian blur. At size 24 the radii are 1.92
                // and 4.8, the sigmas about 1.61 and 3.27, and the pads 5 and 10.
                const int pad = int(std::ceil(3 * sigmaOf(radius * size_)));
                // The image is sized in device pixels while the pad is logical: a 48 px icon at
                // ratio 2 with pad 5 needs 68 px.
                QImage halo(icon.size() + QSize(2 * pad, 2 * pad) * icon.devicePixelRatio(),
                            QImage::Format_ARGB32_Premultiplied);
                halo.setDevicePixelRatio(icon.devicePixelRatio());
                halo.fill(Qt::transparent);
                QPainter hp(&halo);
                hp.drawImage(QPointF(pad, pad), tinted(icon, Qt::white));
                hp.end();
                painter->save();
                // Multiplies into the painter's own opacity, so a fade applied from outside still
                // holds.
                painter->setOpacity(painter->opacity() * opacity * frame.glow);
                painter->drawImage(QPointF(at) - QPointF(pad, pad), appBlurImage(halo, sigmaOf(radius * size_)));
                painter->restore();
            }
        }
        // The diagonal band over the icon's own pixels.
        QImage out = icon;
        QPainter p(&out);
        // SourceAtop lays the band over the icon's pixels and leaves the transparent ones
        // untouched.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        const QRectF rect(QPointF(0, 0), box);
        // Maps alignment coordinates to pixels, with -1 and 1 at the edges and 0 in the centre: in
        // a 24 px box, 0.5 becomes 18.
        auto point = [&](double ax, double ay) {
            return QPointF(rect.center().x() + ax * rect.width() / 2, rect.center().y() + ay * rect.height() / 2);
        };
        // The gradient runs from lower left to upper right and moves with frame.x. Its stops
        // mirror each other around the solid middle from 0.4 to 0.6, so both flanks fade alike.
        QLinearGradient band(point(frame.x - 0.65, 0.65), point(frame.x + 0.65, -0.65));
        const std::pair<double, double> stops[] = {{0, 0}, {0.24, 0.4}, {0.4, 1}, {0.6, 1}, {0.76, 0.4}, {1, 0}};
        for (const auto& [stop, alpha] : stops)
            band.setColorAt(stop, withAlpha(Qt::white, alpha));
        p.fillRect(rect, band);
        p.end();
        painter->drawImage(at, out);
    }

private:
    AssistantIconEffect* owner_;
    double size_;
    double value_ = 0;
};

// The glyph of an icon font, upright or turned by 180 degrees.
class GlyphView : public QWidget {
public:
    GlyphView(VerdaneIcon icon, double size, bool turned) : icon_(icon), size_(size), turned_(turned) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (turned_) {
            // Moves the origin to the centre and back, so the glyph turns in place and not around
            // the top left corner.
            p.translate(width() / 2.0, height() / 2.0);
            p.rotate(180);
            p.translate(-width() / 2.0, -height() / 2.0);
        }
        paintVerdaneIcon(p, rect(), icon_, size_, AppTheme::of(this)->scheme.onSurface);
    }

private:
    VerdaneIcon icon_;
    double size_;
    bool turned_;
};

// Paints a blurred, coloured outline around the frame and then the frame's own content. While the
// owner is inactive only the content is drawn.
class EdgeGlowEffect : public QGraphicsEffect {
public:
    // Room for the glow on each side. Half of the 3 px pen plus three sigmas of the blur, 1.5 + 15
    // = 16.5, fits within it.
    static constexpr double spread = 24;
    EdgeGlowEffect(AiProcessingBorder* owner, double radius) : QGraphicsEffect(owner), owner_(owner), radius_(radius) {}
    void setProgress(double progress) {
        progress_ = progress;
        update();
    }
    QRectF boundingRectFor(const QRectF& rect) const override {
        return rect.adjusted(-spread, -spread, spread, spread);
    }

protected:
    void draw(QPainter* painter) override {
        if (owner_->active()) {
            paintGlow(painter, sourceBoundingRect(Qt::LogicalCoordinates));
        }
        // Drawn last, so the content lies above the glow.
        drawSource(painter);
    }

private:
    void paintGlow(QPainter* painter, const QRectF& r) {
        const bool liquid = isLiquid(owner_);
        const QPainterPath outer = appCornerShape(r, AppCornerRadii::all(radius_), liquid);
        const QRectF area = r.adjusted(-spread, -spread, spread, spread);
        QImage stroke(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        stroke.fill(Qt::transparent);
        QPainter sp(&stroke);
        sp.setRenderHint(QPainter::Antialiasing);
        // Shifts the source's coordinates into the image, whose origin is the outer corner of the
        // glow area.
        sp.translate(-area.topLeft());
        QList<QColor> colors;
        if (liquid) {
            const QColor c = AppTheme::of(owner_)->scheme.onSurface;
            // Begins and ends with the same faint tone, so the sweep has one bright spot and no
            // visible seam.
            colors = {withAlpha(c, 0.08), withAlpha(c, 0.4), withAlpha(c, 0.08)};
        } else {
            colors = assistantRainbow();
        }
        sp.setPen(QPen(QBrush(rainbowSweep(r.center(), progress_, colors)), 3));
        sp.drawPath(outer);
        sp.end();
        // Only the part of the glow outside the shape shows.
        QPainterPath clip;
        clip.addRect(area);
        // Cutting the shape out of the area keeps the inner half of the blur from showing through
        // translucent content.
        clip = clip.subtracted(outer);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(clip, Qt::IntersectClip);
        painter->drawImage(area.topLeft(), appBlurImage(stroke, 5));
        painter->restore();
    }

    AiProcessingBorder* owner_;
    double radius_;
    double progress_ = 0;
};

}  // namespace

const QList<QColor>& assistantRainbow() {
    // The first colour is repeated at the end, so the sweep closes without a hard edge.
    static const QList<QColor> colors{QColor::fromRgba(0xFFED4975), QColor::fromRgba(0xFFA754EC),
                                      QColor::fromRgba(0xFF4288F5), QColor::fromRgba(0xFF00A9AA),
                                      QColor::fromRgba(0xFF37AD65), QColor::fromRgba(0xFFE5A129),
                                      QColor::fromRgba(0xFFED4975)};
    return colors;
}

// Turns the clock into a band position and a halo strength. The band waits until 0.6, crosses
// until 0.9 and then rests. At 0.75, w is 0.5, x is 0 (centred) and the glow is at its peak of 1.
AssistantShimmerFrame AssistantShimmerFrame::at(double v) {
    AssistantShimmerFrame f;
    f.w = std::clamp((v - 0.6) / 0.3, 0.0, 1.0);
    f.x = 6 * f.w - 3;
    f.glow = std::sin(std::numbers::pi * std::clamp((f.w - 0.2) / 0.6, 0.0, 1.0));
    // The sine of pi is not exactly zero in floating point; without this, the `glow > 0` test
    // would pass and invisible halos would be blurred.
    if (std::abs(f.glow) < 1e-12)
        f.glow = 0;
    return f;
}

// Only prepares the endless loop. Nothing runs until decide() finds the owner active, visible and
// free to move.
AssistantMotion::AssistantMotion(QWidget* owner, milliseconds cycle)
    : QObject(owner), owner_(owner), motion_(new QVariantAnimation(this)) {
    motion_->setStartValue(0.0);
    motion_->setEndValue(1.0);
    motion_->setLoopCount(-1);
    motion_->setDuration(int(cycle.count()));
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        Q_EMIT valueChanged(value_);
    });
}

bool AssistantMotion::running() const { return motion_->state() == QAbstractAnimation::Running; }

void AssistantMotion::setActive(bool active) {
    active_ = active;
    decide();
}

void AssistantMotion::setCycle(milliseconds cycle) {
    if (motion_->duration() == int(cycle.count()))
        return;
    // Stopping first lets decide() see a clock at rest and start it with the new duration, but
    // only if it may run at all.
    motion_->stop();
    motion_->setDuration(int(cycle.count()));
    decide();
}

void AssistantMotion::decide() {
    const bool run = active_ && owner_->isVisible() && !AppMotion::reduce(owner_);
    // Leaves a clock that is already in the right state alone, so repeated events do not restart
    // the animation.
    if (run == running())
        return;
    if (!run) {
        motion_->stop();  // the value stays where it was
        return;
    }
    motion_->start();
    motion_->setCurrentTime(int(value_ * motion_->duration()));
}

AssistantIconEffect::AssistantIconEffect(double size, QWidget* child, QWidget* parent)
    : QWidget(parent), size_(size), child_(child), motion_(new AssistantMotion(this, milliseconds{4000})) {
    setObjectName(QStringLiteral("assistant-icon-effect"));
    // Widget sizes are whole pixels, so a size of 22.6 gives a box of 23, while the effect goes on
    // with the exact value.
    const int side = int(std::lround(size_));
    setFixedSize(side, side);
    child_->setParent(this);
    child_->setGeometry(0, 0, side, side);
    auto* shimmer = new ShimmerEffect(this, size_);
    effect_ = shimmer;
    setGraphicsEffect(shimmer);  // on the box itself, so the glow may spill over it
    connect(motion_, &AssistantMotion::valueChanged, this, [shimmer](double v) { shimmer->setValue(v); });
}

bool AssistantIconEffect::liquid() const { return isLiquid(this); }

bool AssistantIconEffect::event(QEvent* event) {
    const bool result = QWidget::event(event);
    if (isMotionEvent(event)) {
        // A theme change can switch the look, and the liquid one has the longer cycle: its band
        // crosses from 3.6 s to 5.4 s of the 6 s.
        motion_->setCycle(milliseconds{liquid() ? 6000 : 4000});
        motion_->decide();
        // Repaints even when the clock stands still, as with reduced motion, so that a new look
        // shows at once.
        effect_->update();
    }
    return result;
}

AnimatedAssistantIcon::AnimatedAssistantIcon(VerdaneIcon icon, double size, QWidget* parent)
    : QWidget(parent), icon_(icon) {
    setObjectName(QStringLiteral("animated-assistant-icon"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // turned() reads icon_, which the initializer list has already set.
    effect_ = new AssistantIconEffect(size, new GlyphView(icon, size, turned()));
    layout->addWidget(effect_);
}

// Only this one glyph of the Material Symbols font is drawn upside down; the font is compared too,
// since another font may use the same code point.
bool AnimatedAssistantIcon::turned() const {
    return icon_.font == VerdaneIconFont::materialSymbols && icon_.codePoint == wbIncandescentCodePoint;
}

AiProcessingBorder::AiProcessingBorder(QWidget* child, double radius, QWidget* parent)
    : QWidget(parent), child_(child), radius_(radius), motion_(new AssistantMotion(this, milliseconds{4000})) {
    setObjectName(QStringLiteral("ai-processing-border"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    auto* glow = new EdgeGlowEffect(this, radius_);
    glow_ = glow;
    setGraphicsEffect(glow);  // on the frame itself, so the glow may spill over it
    connect(motion_, &AssistantMotion::valueChanged, this, [glow](double v) { glow->setProgress(v); });
    // Keeps the clock off until setActive() asks for it, whatever events arrive before.
    motion_->setActive(false);
}

void AiProcessingBorder::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    motion_->setActive(active);
    // Needed above all when switching off: the clock stops and sends no more values, so without a
    // repaint the last glow would stay on screen.
    glow_->update();
}

bool AiProcessingBorder::event(QEvent* event) {
    const bool result = QWidget::event(event);
    // Unlike the icon, the frame keeps its 4 s cycle in either look, so only the decision to run
    // is renewed.
    if (isMotionEvent(event))
        motion_->decide();
    return result;
}

}  // namespace verdane
