/*
 * Fills a theme's colour roles by copying a pregenerated table row, and supplies the colour
 * arithmetic used around them. No tones are calculated at run time, so a seed works only if the
 * table holds it for the requested brightness. The helpers are pure functions on QColor values.
 */
#include "core/theme/app_color_scheme.h"

#include "core/error/platform_errors.h"
#include "core/theme/app_color_scheme_tables.h"

#include <cmath>

namespace verdane {

AppColorScheme AppColorScheme::fromSeed(quint32 seed, bool dark) {
    for (const GeneratedColorScheme& generated : generatedColorSchemes()) {
        if (generated.seed != seed || generated.dark != dark) {
            continue;
        }
        AppColorScheme s;
        s.dark = dark;
        // The order here must match the role order of the table: the static_assert below catches a
        // wrong count, but two swapped entries would compile and exchange their colours.
        QColor* fields[] = {
            &s.primary,
            &s.onPrimary,
            &s.primaryContainer,
            &s.onPrimaryContainer,
            &s.secondary,
            &s.onSecondary,
            &s.secondaryContainer,
            &s.onSecondaryContainer,
            &s.tertiary,
            &s.onTertiary,
            &s.tertiaryContainer,
            &s.onTertiaryContainer,
            &s.error,
            &s.onError,
            &s.errorContainer,
            &s.onErrorContainer,
            &s.surface,
            &s.onSurface,
            &s.surfaceVariant,
            &s.onSurfaceVariant,
            &s.surfaceContainerLowest,
            &s.surfaceContainerLow,
            &s.surfaceContainer,
            &s.surfaceContainerHigh,
            &s.surfaceContainerHighest,
            &s.outline,
            &s.outlineVariant,
            &s.shadow,
            &s.scrim,
            &s.inverseSurface,
            &s.onInverseSurface,
            &s.inversePrimary,
            &s.background,
            &s.onBackground,
        };
        static_assert(std::size(fields) == generatedRoleCount);
        for (int i = 0; i < generatedRoleCount; ++i) {
            *fields[i] = QColor::fromRgba(generated.roles[i]);
        }
        return s;
    }
    // Also reached when the seed exists for the other brightness only. The seed is printed as
    // eight zero-padded hex digits.
    throw ArgumentError(QStringLiteral("No colour scheme for seed %1").arg(seed, 8, 16, QLatin1Char('0')));
}

QColor withAlpha(const QColor& color, double alpha) {
    QColor c = color;
    // Replaces the colour's own alpha instead of scaling it.
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor compositeOver(const QColor& top, const QColor& bottom) {
    const double ta = top.alphaF();
    const double ba = bottom.alphaF();
    // Half over half gives 0.5 + 0.5 * 0.5 = 0.75, so top weighs 2/3 and bottom 1/3. Zero coverage
    // returns early because channel() divides by it.
    const double a = ta + ba * (1.0 - ta);
    if (a <= 0.0) {
        return QColor(0, 0, 0, 0);
    }
    auto channel = [&](double t, double b) { return (t * ta + b * ba * (1.0 - ta)) / a; };
    QColor out;
    out.setRgbF(float(channel(top.redF(), bottom.redF())), float(channel(top.greenF(), bottom.greenF())),
                float(channel(top.blueF(), bottom.blueF())), float(a));
    return out;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    // A `t` outside 0 to 1 extrapolates, and the clamp then keeps the channel valid. From 10 to 20
    // at 0.25 gives 12.5, rounded to 13.
    auto mix = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

bool isDarkColor(const QColor& color) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    // Threshold of the toolkit's brightness estimate.
    return (luminance + 0.05) * (luminance + 0.05) <= 0.15;
}

}  // namespace verdane
