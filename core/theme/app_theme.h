#pragma once
// The four looks of the app and the theme data built from them.
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_shapes.h"

#include <QColor>
#include <QCoroTask>
#include <QMetaType>
#include <QPalette>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QWidget;

namespace verdane {

enum class AppThemeFamily { classic, liquidGlass };
enum class AppBrightness { light, dark };

enum class AppThemePreset { classicLight, classicDark, liquidGlassLight, liquidGlassDark };

struct AppThemePresetInfo {
    AppThemePreset preset;
    const char* storageValue;
    AppThemeFamily family;
    AppBrightness brightness;
};

// The presets in their fixed order.
const std::vector<AppThemePresetInfo>& appThemePresets();
QString storageValue(AppThemePreset preset);
AppThemeFamily family(AppThemePreset preset);
AppBrightness brightness(AppThemePreset preset);
// The preset whose storage value equals `text` exactly; classicLight otherwise.
AppThemePreset appThemePresetFromStorageValue(const std::optional<QString>& text);

// Glass colours and blur carried by a theme.
struct AppThemeVisuals {
    AppThemeFamily family = AppThemeFamily::classic;
    QColor glassFill{0, 0, 0, 0};
    QColor glassHighlight{0, 0, 0, 0};
    QColor glassBorder{0, 0, 0, 0};
    QColor glassShadow{0, 0, 0, 0};
    QColor selectionTint{0, 0, 0, 0};
    double blurSigma = 0.0;

    static AppThemeVisuals classic();
    static AppThemeVisuals liquidLight();
    static AppThemeVisuals liquidDark();
    // The visuals of the nearest theme above `widget`, or the classic constant.
    static AppThemeVisuals of(const QWidget* widget);

    AppThemeVisuals lerp(const std::optional<AppThemeVisuals>& other, double t) const;
    bool operator==(const AppThemeVisuals&) const = default;
};

// Background/foreground overlay colours of interactive controls by state.
struct AppInteractionState {
    bool disabled = false, pressed = false, focused = false, hovered = false;
};

struct AppSystemUiOverlayStyle {
    QColor statusBarColor;
    AppBrightness statusBarBrightness = AppBrightness::light;
    AppBrightness statusBarIconBrightness = AppBrightness::dark;
    AppBrightness navigationBarIconBrightness = AppBrightness::dark;
    QColor navigationBarDividerColor;
    bool navigationBarContrastEnforced = true;
    QColor navigationBarColor;
};

enum class AppPageTransition { iosSlide, predictiveBack, fadeForwards };

// Complete theme data of one preset. Values, never shared mutable state.
struct AppTheme {
    AppBrightness brightness = AppBrightness::light;
    AppColorScheme scheme;
    // Absent in a theme that was not built by AppThemeFactory.
    std::optional<AppThemeVisuals> visuals;

    bool liquid() const { return visuals && visuals->family == AppThemeFamily::liquidGlass; }
    bool dark() const { return brightness == AppBrightness::dark; }
    QPainterPath cornerShape(const QRectF& rect, double radius) const {
        return appCornerShape(rect, AppCornerRadii::all(radius), liquid());
    }

    // Shared pieces.
    QColor outlineSide;  // width 1
    QColor overlayFor(const AppInteractionState& state) const;
    QColor inputFill(bool focused) const;

    QColor hoverColor, highlightColor;
    AppPageTransition pageTransition = AppPageTransition::fadeForwards;
    AppSystemUiOverlayStyle appBarOverlay;
    int appBarTitleWeight = 600;
    int dialogTitleWeight = 600;
    QColor dialogBarrierColor;
    std::optional<QColor> drawerScrimColor;  // absent: the toolkit default
    QColor navigationBarBackground;
    QColor datePickerBackground;
    double navigationBarHeight = 72;
    QColor dividerColor;

    struct Radii {
        double button = 16, card = 20, dialog = 28, sheetTop = 28, drawer = 24, popupMenu = 18, menu = 18, chip = 12,
               listTile = 16, iconButton = 14, input = 16, tooltip = 10, snackBar = 16, floatingActionButton = 20,
               checkbox = 5;
    } radii;
    double minimumButtonSize = 48;

    // The toolkit's palette of this theme.
    QPalette palette() const;
    // Component styles the standard controls take from a style sheet.
    QString styleSheet() const;

    // The theme published on `widget` or its nearest ancestor; the classic
    // light theme when none is.
    static std::shared_ptr<const AppTheme> of(const QWidget* widget);
    // Publishes `theme` on `root`: palette, style sheet and the scope value,
    // so every view below repaints in it.
    static void apply(QWidget* root, std::shared_ptr<const AppTheme> theme);
    // Whether `event` tells a widget that the theme above it was replaced.
    static bool isThemeChange(const QEvent* event);
};

class AppThemeFactory {
public:
    // A new theme for the preset on every call; no side effects.
    static std::shared_ptr<AppTheme> build(AppThemePreset preset);
};

// The system-bar style of a surface colour and theme brightness.
struct AppSystemUi {
    static AppSystemUiOverlayStyle overlayStyle(const QColor& color, AppBrightness brightness);
    // Set only by a mobile system-bar set-up; never on the desktop.
    static bool edgeToEdge();
    // Sets up the mobile system bars; on the desktop it completes at once
    // and changes nothing.
    static QCoro::Task<> initializeAndroid(QColor surface, AppBrightness brightness);
};

// Colour functions: the classic light preset keeps the caller's fixed colour.
bool isClassicLightTheme(const QWidget* widget);
QColor appThemePrimaryTextColor(const QWidget* widget, const std::optional<QColor>& color = {});
QColor appThemeSecondaryTextColor(const QWidget* widget, const std::optional<QColor>& color = {});
QColor appThemeNeutralBorderColor(const QWidget* widget, const std::optional<QColor>& color = {});
QColor appThemeSubtleFillColor(const QWidget* widget, const std::optional<QColor>& color = {});
QColor appThemeAccentColor(const QWidget* widget, const std::optional<QColor>& classicLightColor = {});
QColor appThemeReadableOnColor(const QWidget* widget, const QColor& color);
QColor appThemePageBackground(const QWidget* widget);
QColor appThemeLiquidContentCardFill(const QWidget* widget, const std::optional<QColor>& tint = {});
// The colour of a 1-pixel side.
QColor appThemeLiquidContentCardBorder(const QWidget* widget, const std::optional<QColor>& tint = {});

}  // namespace verdane

Q_DECLARE_METATYPE(std::shared_ptr<const verdane::AppTheme>)
