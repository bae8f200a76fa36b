#pragma once
// The colour roles of one theme.
#include <QColor>

namespace verdane {

struct AppColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor background, onBackground;

    // The tonal-spot scheme of a seed (standard contrast); throws ArgumentError
    // for a seed that has no generated table.
    static AppColorScheme fromSeed(quint32 seed, bool dark);
};

// Colour helpers shared by the theme and the views.
QColor withAlpha(const QColor& color, double alpha);
// Source-over blending of `top` onto `bottom`.
QColor compositeOver(const QColor& top, const QColor& bottom);
QColor lerpColor(const QColor& a, const QColor& b, double t);
// The toolkit's estimate: dark when the relative luminance is low.
bool isDarkColor(const QColor& color);

}  // namespace verdane
