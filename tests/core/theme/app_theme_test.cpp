/*
 * Checks how a theme preset turns into colours and shapes that widgets read back. Most tests build
 * theme data from a preset, apply it to a throwaway widget and then query it through functions
 * that take that widget, so the attach-then-look-up path is exercised along with the values. The
 * classic light preset is the special case throughout: several colour helpers answer differently
 * for it than for the other three presets. The remaining tests cover string parsing,
 * interpolation, system bar styling and corner paths, which need no themed widget.
 */
#include "core/theme/app_theme.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// QColor::fromRgba keeps the top byte as alpha, while the plain QColor(QRgb) constructor ignores
// it. So 0xFF111512 is opaque with red 0x11, green 0x15 and blue 0x12.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

// Couples a widget with the theme applied to it. The theme is looked up through the widget's
// address, so the widget has to stay alive for as long as the test queries it.
struct ThemedWidget {
    QWidget widget;
    explicit ThemedWidget(AppThemePreset preset) { AppTheme::apply(&widget, AppThemeFactory::build(preset)); }
};

TEST(AppThemePresetTest, FromStorageValueTakesOnlyExactStorageValues) {
    // Matching is exact: a change of case or the enumerator's own spelling does not count, and an
    // absent value also ends at classicLight.
    const std::vector<std::pair<std::optional<QString>, AppThemePreset>> cases{
        {QStringLiteral("classic_dark"), AppThemePreset::classicDark},
        {QStringLiteral("liquid_glass_light"), AppThemePreset::liquidGlassLight},
        {QStringLiteral("liquid_glass_dark"), AppThemePreset::liquidGlassDark},
        {QStringLiteral("CLASSIC_DARK"), AppThemePreset::classicLight},
        {QStringLiteral("liquidGlassDark"), AppThemePreset::classicLight},
        {QStringLiteral(""), AppThemePreset::classicLight},
        {std::nullopt, AppThemePreset::classicLight},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(appThemePresetFromStorageValue(text), expected) << text.value_or("<none>").toStdString();
    }
}

TEST(AppThemeVisualsTest, WidgetWithoutVisualsGetsTheClassicConstant) {
    QWidget bare;
    const AppThemeVisuals visuals = AppThemeVisuals::of(&bare);
    EXPECT_EQ(visuals.family, AppThemeFamily::classic);
    // With zero alpha these colours paint nothing, so a widget that never had a theme applied
    // shows no glass.
    for (const QColor& c :
         {visuals.glassFill, visuals.glassHighlight, visuals.glassBorder, visuals.glassShadow, visuals.selectionTint}) {
        EXPECT_EQ(c.alpha(), 0);
    }
    EXPECT_EQ(visuals.blurSigma, 0.0);
    EXPECT_TRUE(isClassicLightTheme(&bare));
}

TEST(AppThemeVisualsTest, LerpSwitchesFamilyAtHalfAndInterpolatesBlur) {
    const AppThemeVisuals classic = AppThemeVisuals::classic();
    const AppThemeVisuals liquid = AppThemeVisuals::liquidLight();
    // The family cannot be blended, so it flips at a threshold: 0.49 still gives the start family
    // and 0.5 already gives the target's.
    EXPECT_EQ(classic.lerp(liquid, 0.49).family, AppThemeFamily::classic);
    EXPECT_EQ(classic.lerp(liquid, 0.5).family, AppThemeFamily::liquidGlass);
    // NaN fails every ordered comparison, so this pins down which side it lands on: the target's
    // family.
    EXPECT_EQ(classic.lerp(liquid, std::nan("")).family, AppThemeFamily::liquidGlass);
    // The classic blur is 0, so a linear mix that reaches 3.0 after a quarter of the way implies a
    // liquid blur of 12.
    EXPECT_DOUBLE_EQ(classic.lerp(liquid, 0.25).blurSigma, 3.0);
    // Without a target there is nothing to mix towards, and the start visuals come back unchanged
    // even at 0.8.
    EXPECT_EQ(classic.lerp(std::nullopt, 0.8), classic);
    EXPECT_EQ(classic.lerp(liquid, 1.0).glassFill, liquid.glassFill);
}

TEST(AppThemeFactoryTest, PresetsKeepTheirVisualsAndSharedSurfaceRoles) {
    struct Case {
        AppThemePreset preset;
        AppThemeFamily family;
        bool dark;
        // Not simply the opposite of dark: liquidGlassLight is a light theme but must not count as
        // classic light.
        bool classicLight;
    };
    for (const Case& c : {Case{AppThemePreset::classicLight, AppThemeFamily::classic, false, true},
                          Case{AppThemePreset::classicDark, AppThemeFamily::classic, true, false},
                          Case{AppThemePreset::liquidGlassLight, AppThemeFamily::liquidGlass, false, false},
                          Case{AppThemePreset::liquidGlassDark, AppThemeFamily::liquidGlass, true, false}}) {
        ThemedWidget themed(c.preset);
        const auto theme = AppTheme::of(&themed.widget);
        SCOPED_TRACE(storageValue(c.preset).toStdString());
        EXPECT_EQ(AppThemeVisuals::of(&themed.widget).family, c.family);
        EXPECT_EQ(theme->scheme.dark, c.dark);
        EXPECT_EQ(isClassicLightTheme(&themed.widget), c.classicLight);
        // Surface and outline variant are chosen by brightness alone, so both families expect the
        // same pair of values.
        EXPECT_EQ(theme->scheme.surface, argb(c.dark ? 0xFF111512 : 0xFFF5F7F5));
        EXPECT_EQ(theme->scheme.outlineVariant, argb(c.dark ? 0xFF414D45 : 0xFFD5DED6));
        const bool liquid = c.family == AppThemeFamily::liquidGlass;
        // The liquid family leaves these backgrounds fully transparent, while the classic family
        // paints them opaque.
        EXPECT_EQ(theme->navigationBarBackground.alpha(), liquid ? 0 : 255);
        EXPECT_EQ(theme->datePickerBackground.alpha(), liquid ? 0 : 255);
        EXPECT_EQ(theme->dialogBarrierColor, withAlpha(theme->scheme.scrim, c.dark ? 0.40 : 0.24));
    }
}

// Compares the two families at equal brightness, so a difference found here comes from the family
// and not from light against dark.
TEST(AppThemeFactoryTest, FamiliesShareSurfacesButNotSeedRoles) {
    const auto classic = AppThemeFactory::build(AppThemePreset::classicLight);
    const auto liquid = AppThemeFactory::build(AppThemePreset::liquidGlassLight);
    EXPECT_EQ(classic->scheme.surfaceContainerLow, liquid->scheme.surfaceContainerLow);
    EXPECT_EQ(classic->scheme.surfaceContainerHighest, liquid->scheme.surfaceContainerHighest);
    EXPECT_EQ(classic->scheme.outlineVariant, argb(0xFFD5DED6));
    EXPECT_NE(classic->scheme.primary, liquid->scheme.primary);
    // Tonal-spot primary of the Material green seed.
    EXPECT_EQ(classic->scheme.primary, argb(0xFF3B6939));
    const auto darkClassic = AppThemeFactory::build(AppThemePreset::classicDark);
    const auto darkLiquid = AppThemeFactory::build(AppThemePreset::liquidGlassDark);
    EXPECT_EQ(darkClassic->scheme.surfaceContainerHigh, argb(0xFF28302A));
    EXPECT_EQ(darkLiquid->scheme.outlineVariant, argb(0xFF414D45));
    EXPECT_NE(darkClassic->scheme.primaryContainer, darkLiquid->scheme.primaryContainer);
    // Every call builds new theme data.
    EXPECT_NE(AppThemeFactory::build(AppThemePreset::classicLight).get(), classic.get());
}

TEST(AppThemeColorFunctionsTest, ClassicLightKeepsFixedColoursOthersTakeRoles) {
    // Stands for the fixed colour a caller passes in. Classic light hands it back untouched; the
    // other presets ignore it and answer with a scheme role.
    const QColor grey = argb(0xFF757575);
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::classicDark,
                                  AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark}) {
        ThemedWidget themed(preset);
        // This refers into the theme data instead of copying it, so it may only be used while that
        // data is held; themed lives to the end of the loop body.
        const auto& s = AppTheme::of(&themed.widget)->scheme;
        const bool classicLight = preset == AppThemePreset::classicLight;
        SCOPED_TRACE(storageValue(preset).toStdString());
        EXPECT_EQ(appThemeSecondaryTextColor(&themed.widget, grey), classicLight ? grey : s.onSurfaceVariant);
        EXPECT_EQ(appThemePrimaryTextColor(&themed.widget, grey), classicLight ? grey : s.onSurface);
        EXPECT_EQ(appThemeNeutralBorderColor(&themed.widget, grey), classicLight ? grey : s.outlineVariant);
        EXPECT_EQ(appThemeAccentColor(&themed.widget, grey), classicLight ? grey : s.primary);
        // With no fixed colour given, classic light has nothing to hand back and uses the primary
        // role like the others.
        EXPECT_EQ(appThemeAccentColor(&themed.widget), s.primary);
        EXPECT_EQ(appThemePageBackground(&themed.widget), classicLight ? argb(0xFFFFFFFF) : s.surface);
    }
}

TEST(AppThemeColorFunctionsTest, ReadableOnColorIsWhiteUnderClassicLightEvenOnPale) {
    ThemedWidget classicLight(AppThemePreset::classicLight);
    ThemedWidget glassLight(AppThemePreset::liquidGlassLight);
    const QColor pale = argb(0xFFFFF9C4);
    const QColor deep = argb(0xFF1B5E20);
    // Classic light answers white without regard to the background, even on this pale yellow,
    // where the glass theme switches to black.
    EXPECT_EQ(appThemeReadableOnColor(&classicLight.widget, pale), QColor(Qt::white));
    EXPECT_EQ(appThemeReadableOnColor(&glassLight.widget, pale), QColor(Qt::black));
    EXPECT_EQ(appThemeReadableOnColor(&glassLight.widget, deep), QColor(Qt::white));
}

TEST(AppThemeColorFunctionsTest, LiquidCardColoursBlendTintAndHighlight) {
    ThemedWidget dark(AppThemePreset::liquidGlassDark);
    const auto& s = AppTheme::of(&dark.widget)->scheme;
    // Without a tint the fill is the plain surface role, with no blending step.
    EXPECT_EQ(appThemeLiquidContentCardFill(&dark.widget), s.surfaceContainerLowest);
    const QColor tint = argb(0xFF2196F3);
    // The tint is laid at 20% over the same role, so the card keeps its surface tone and only
    // leans towards the tint.
    EXPECT_EQ(appThemeLiquidContentCardFill(&dark.widget, tint),
              compositeOver(withAlpha(tint, 0.20), s.surfaceContainerLowest));
    const QColor highlight = AppThemeVisuals::liquidDark().glassHighlight;
    // The order matters: the faint highlight goes over the outline, and both layers are
    // translucent.
    EXPECT_EQ(appThemeLiquidContentCardBorder(&dark.widget),
              compositeOver(withAlpha(highlight, 0.12), withAlpha(s.outline, 0.40)));
}

TEST(AppSystemUiTest, OverlayUsesOppositeIconBrightnessAndTheGivenColour) {
    const QColor surface = argb(0xFF111512);
    const AppSystemUiOverlayStyle style = AppSystemUi::overlayStyle(surface, AppBrightness::dark);
    EXPECT_EQ(style.statusBarColor.alpha(), 0);
    EXPECT_EQ(style.statusBarBrightness, AppBrightness::dark);
    // Icons take the brightness opposite to the bar behind them, so a dark surface gets light
    // icons.
    EXPECT_EQ(style.statusBarIconBrightness, AppBrightness::light);
    EXPECT_EQ(style.navigationBarIconBrightness, AppBrightness::light);
    EXPECT_FALSE(style.navigationBarContrastEnforced);
    EXPECT_EQ(style.navigationBarColor, surface);
}

TEST(AppShapesTest, SuperellipseStaysInsideRectAndCoversItsCentre) {
    const QRectF rect(0, 0, 100, 60);
    for (bool liquid : {true, false}) {
        const QPainterPath path = appCornerShape(rect, AppCornerRadii::all(18), liquid);
        // The 0.01 margin absorbs floating-point error in the curve points; the outline may not
        // grow beyond the rectangle by more than that.
        EXPECT_TRUE(rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(path.boundingRect()));
        EXPECT_TRUE(path.contains(QPointF(50, 30)));
        // One unit below the middle of the top edge: the side has to run flat there and not bow
        // inwards. The next probe, half a unit from the corner, has to be cut away.
        EXPECT_TRUE(path.contains(QPointF(50, 1)));
        EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    }
    // Only the top corners are rounded, with a radius of half the height of 60. The bottom-left
    // probe is therefore inside, while its top-left counterpart is not.
    const QPainterPath sheet = superellipseRect(rect, AppCornerRadii::top(30));
    EXPECT_TRUE(sheet.contains(QPointF(0.5, 59.5)));
    EXPECT_FALSE(sheet.contains(QPointF(0.5, 0.5)));
}

}  // namespace
}  // namespace verdane
