#include "core/theme/app_theme_surface.h"

#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace verdane {
namespace {

constexpr const char* glassContentKey = "verdaneGlassMaterial";
constexpr const char* stableFrostKey = "verdaneStableFrost";
// Room for the shadow (offset 0, 5; blur 18) around an elevated panel.
const QMargins elevatedMargins(12, 8, 12, 16);

void boxBlurHorizontal(QImage& img, int radius) {
    const int w = img.width(), h = img.height();
    std::vector<QRgb> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::copy(row, row + w, line.begin());
        int sums[4] = {0, 0, 0, 0};
        auto add = [&](QRgb p, int sign) {
            sums[0] += sign * qAlpha(p); sums[1] += sign * qRed(p); sums[2] += sign * qGreen(p); sums[3] += sign * qBlue(p);
        };
        const int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i) add(line[std::size_t(std::clamp(i, 0, w - 1))], 1);
        for (int x = 0; x < w; ++x) {
            row[x] = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
            add(line[std::size_t(std::clamp(x + radius + 1, 0, w - 1))], 1);
            add(line[std::size_t(std::clamp(x - radius, 0, w - 1))], -1);
        }
    }
}

QImage transposed(const QImage& img) { return img.transformed(QTransform(0, 1, 1, 0, 0, 0)); }

}  // namespace

void markAppStableFrostScope(QWidget* widget) { setScopeMarker(widget, stableFrostKey); }

QImage appBlurImage(const QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) {
        return image;
    }
    // Work at half size: the blur hides the resolution and it costs a quarter.
    QImage small = image.scaled(std::max(1, image.width() / 2), std::max(1, image.height() / 2), Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double s = sigma / 2.0;
    // Three box passes of this radius approximate a Gaussian of sigma s.
    const int radius = std::max(1, int(std::lround(std::sqrt(12.0 * s * s / 3.0 + 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass) boxBlurHorizontal(small, radius);
    small = transposed(small);
    for (int pass = 0; pass < 3; ++pass) boxBlurHorizontal(small, radius);
    small = transposed(small);
    return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

AppGlassSurface::AppGlassSurface(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setScopeMarker(this, glassContentKey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void AppGlassSurface::setBorderRadius(const AppCornerRadii& radii) {
    radii_ = radii;
    update();
}

void AppGlassSurface::setPadding(const QMargins& padding) {
    padding_ = padding;
    layout()->setContentsMargins(padding_ + (elevated_ ? elevatedMargins : QMargins()));
}

void AppGlassSurface::setElevated(bool elevated) {
    elevated_ = elevated;
    setPadding(padding_);
    update();
}

void AppGlassSurface::setPressable(bool pressable) {
    pressable_ = pressable;
    if (!pressable_) {
        setPressedFlag(false);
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
              : isNested     ? withAlpha(s.surfaceContainerHigh, 0.8)
                             : visuals.glassFill;
    look.frost = !highContrast && !isNested;
    look.outline = true;
    look.outlineColor = highContrast ? s.outline : visuals.glassBorder;
    look.outlineWidth = highContrast ? 1.5 : 1.0;
    look.shadow = elevated_ && !isNested;
    return look;
}

QRect AppGlassSurface::panelRect() const {
    return elevated_ ? rect().marginsRemoved(elevatedMargins) : rect();
}

QImage AppGlassSurface::backdrop(const QRect& panel) {
    // What lies behind: the window below a dialog, else this window without us.
    QWidget* own = window();
    QWidget* source = (own->isWindow() && own->parentWidget()) ? own->parentWidget()->window() : own;
    const QPoint topLeft = source->mapFromGlobal(mapToGlobal(panel.topLeft()));
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    grabbing_ = true;
    source->render(&image, QPoint(), QRegion(QRect(topLeft, panel.size())),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    grabbing_ = false;
    return appBlurImage(image, AppThemeVisuals::of(this).blurSigma);
}

void AppGlassSurface::paintEvent(QPaintEvent*) {
    if (grabbing_) {
        return;  // we are being rendered into our own backdrop
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    const AppThemeVisuals visuals = AppThemeVisuals::of(this);
    QRectF panel = panelRect();
    if (scale_ != 1.0) {
        const QPointF c = panel.center();
        p.translate(c);
        p.scale(scale_, scale_);
        p.translate(-c);
    }
    const QPainterPath shape = superellipseRect(panel, radii_);
    if (l.shadow) {
        // One soft shadow: offset (0, 5), blur radius 18, drawn as fading rings.
        for (int i = 6; i >= 1; --i) {
            QColor c = visuals.glassShadow;
            c.setAlphaF(c.alphaF() * float(0.35 / i));
            p.fillPath(superellipseRect(panel.translated(0, 5).adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5), radii_), c);
        }
    }
    p.save();
    p.setClipPath(shape);
    if (l.frost) {
        p.drawImage(panel.topLeft(), backdrop(panel.toRect()));
        QLinearGradient gradient(panel.topLeft(), panel.bottomRight());
        gradient.setColorAt(0, compositeOver(visuals.glassHighlight, l.fill));
        gradient.setColorAt(1, l.fill);
        p.fillPath(shape, gradient);
    } else {
        p.fillPath(shape, l.fill);
    }
    p.restore();
    if (l.outline) {
        p.setPen(QPen(l.outlineColor, l.outlineWidth));
        p.drawPath(superellipseRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), radii_));
    }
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
    const auto length = AppMotion::duration(this, std::chrono::milliseconds{120});
    if (!pressAnimation_) {
        pressAnimation_ = new QVariantAnimation(this);
        pressAnimation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            scale_ = v.toDouble();
            update();
        });
    }
    pressAnimation_->stop();
    if (length.count() == 0) {
        scale_ = target;
        update();
        return;
    }
    pressAnimation_->setDuration(int(length.count()));
    pressAnimation_->setStartValue(scale_);
    pressAnimation_->setEndValue(target);
    pressAnimation_->start();
}

void AppGlassSurface::mousePressEvent(QMouseEvent* event) {
    setPressedFlag(true);
    event->ignore();  // hits pass through to whatever lies beneath
}

void AppGlassSurface::mouseReleaseEvent(QMouseEvent* event) {
    setPressedFlag(false);
    event->ignore();
}

bool AppGlassSurface::event(QEvent* event) {
    // A pointer cancel (the press left the window, the grab was lost).
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::TouchCancel) {
        setPressedFlag(false);
    }
    return QWidget::event(event);
}

AppGlassSelectionLens::AppGlassSelectionLens(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppGlassSelectionLens::setEmphasized(bool emphasized) {
    emphasized_ = emphasized;
    update();
}

void AppGlassSelectionLens::setRadius(double radius) {
    radius_ = radius;
    update();
}

QColor AppGlassSelectionLens::fillColor() const {
    const auto theme = AppTheme::of(this);
    if (AppMediaData::of(this).highContrast) {
        return theme->scheme.secondaryContainer;
    }
    return compositeOver(withAlpha(theme->scheme.primary, emphasized_ ? 0.06 : 0.0),
                         AppThemeVisuals::of(this).selectionTint);
}

void AppGlassSelectionLens::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = superellipseRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppCornerRadii::all(radius_));
    p.fillPath(shape, fillColor());
    if (AppMediaData::of(this).highContrast) {
        p.setPen(QPen(AppTheme::of(this)->scheme.primary, 2));
        p.drawPath(shape);
    }
}

AppThemeBackdrop::AppThemeBackdrop(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    syncKey();
}

bool AppThemeBackdrop::event(QEvent* event) {
    if (event->type() == AppScopeChangedEvent::eventType()) {
        syncKey();
    }
    return QWidget::event(event);
}

void AppThemeBackdrop::syncKey() {
    setObjectName(AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass
                      ? QStringLiteral("liquid-glass-backdrop")
                      : QString());
}

void AppThemeBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::of(this)->scheme.surface);
}

}  // namespace verdane
