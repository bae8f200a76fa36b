/*
 * Paints a small fixed-size picture of one preset, set at construction. paintEvent goes by the
 * preset's family: paintClassic uses fixed colours alone, while paintLiquid lays surfaces in the
 * colours of the preset's own theme over a fixed background. The painting does not ask for the
 * theme the app is using, so previews of different presets can stand side by side.
 */
#include "features/settings/presentation/widgets/theme_preview.h"

#include "core/theme/app_shapes.h"

#include <QPainter>
#include <QPainterPath>

namespace verdane {
namespace {

bool isDark(AppThemePreset preset) { return brightness(preset) == AppBrightness::dark; }

// A lighter green on dark presets and a deeper one on light ones, so that it stands out from
// either background.
QColor accentOf(AppThemePreset preset) { return isDark(preset) ? QColor(0x65, 0xD6, 0x9B) : QColor(0x24, 0x7A, 0x54); }

}  // namespace

// The theme is built once here and not at each paint; only paintLiquid reads it.
ThemePreview::ThemePreview(AppThemePreset preset, QWidget* parent)
    : QWidget(parent), preset_(preset), theme_(AppThemeFactory::build(preset)) {
    setObjectName(QStringLiteral("theme-preview-") + storageValue(preset));
    setFixedSize(72, 54);
    // A press on the preview goes to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (family(preset_) == AppThemeFamily::liquidGlass) {
        paintLiquid(p);
    } else {
        paintClassic(p);
    }
}

void ThemePreview::paintClassic(QPainter& p) const {
    const bool dark = isDark(preset_);
    // Inset by half a pixel, so the outline, 1 wide, covers 0 to 72 across and is not cut off at
    // the widget's edge.
    const QRectF card(0.5, 0.5, 71, 53);
    p.setPen(QPen(dark ? QColor(255, 255, 255, 61) : QColor(0, 0, 0, 31), 1));
    p.setBrush(dark ? QColor(0x17, 0x20, 0x1C) : QColor(0xF4, 0xF8, 0xF5));
    p.drawRoundedRect(card, 15, 15);
    const QColor inner = dark ? QColor(0x27, 0x33, 0x2D) : QColor(Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(inner);
    p.drawRoundedRect(QRectF(7, 7, 15, 54 - 14), 7, 7);
    p.setBrush(accentOf(preset_));
    // Starts 5 after the side strip, which ends at 22, and stops 7 before the right edge: 72 - 7 -
    // 27 = 38 wide. The card below has the same width.
    p.drawRoundedRect(QRectF(27, 8, 72 - 7 - 27, 9), 4.5, 4.5);
    p.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 24), 0.6));
    p.setBrush(inner);
    p.drawRoundedRect(QRectF(27, 22, 72 - 7 - 27, 54 - 8 - 22), 7, 7);
}

void ThemePreview::paintLiquid(QPainter& p) const {
    const bool dark = isDark(preset_);
    const QRectF box(0, 0, 72, 54);
    // The clip comes first, because both circles reach past the edges and must be cut along the
    // rounded outline.
    p.setClipPath(superellipseRect(box, AppCornerRadii::all(15)));
    p.fillRect(box, dark ? QColor(0x0C, 0x15, 0x11) : QColor(0xEA, 0xF4, 0xEE));
    p.setPen(Qt::NoPen);
    QColor accent = accentOf(preset_);
    accent.setAlphaF(dark ? 0.68 : 0.46);
    p.setBrush(accent);
    // Half out at the top right: 8 above, 5 right of the corner.
    p.drawEllipse(QRectF(72 + 5 - 31, -8, 31, 31));
    QColor blue(0x78, 0xA9, 0xE8);
    blue.setAlphaF(dark ? 0.5 : 0.4);
    p.setBrush(blue);
    // Spans 35 to 62 downwards, so the lowest 8 fall outside the picture.
    p.drawEllipse(QRectF(21, 54 + 8 - 27, 27, 27));
    // Frosted surfaces in the preset's own theme.
    const AppThemeVisuals visuals = theme_->visuals.value_or(AppThemeVisuals::classic());
    // fillPath and strokePath bring their own brush and pen, so the painter's NoPen from above
    // still holds for the dots and the bar's line.
    auto glass = [&](const QRectF& rect, double radius) {
        const QPainterPath shape = superellipseRect(rect, AppCornerRadii::all(radius));
        p.fillPath(shape, visuals.glassFill);
        p.strokePath(shape, QPen(visuals.glassBorder, 0.8));
    };
    const QRectF strip(5, 5, 18, 54 - 10);
    glass(strip, 8);
    QColor dot = theme_->scheme.onSurface;
    dot.setAlphaF(0.62);
    p.setBrush(dot);
    for (int i = 1; i <= 3; ++i) {
        // Places the dots at the quarters of the strip: with top 5 and height 44 their centres are
        // at 16, 27 and 38.
        const double y = strip.top() + strip.height() * i / 4.0;
        p.drawEllipse(QRectF(strip.center().x() - 1.5, y - 1.5, 3, 3));
    }
    const QRectF bar(28, 54 - 5 - 14, 72 - 5 - 28, 14);
    glass(bar, 7);
    p.setBrush(theme_->scheme.primary);
    p.drawRoundedRect(QRectF(bar.center().x() - 9, bar.center().y() - 1.5, 18, 3), 1.5, 1.5);
}

}  // namespace verdane
