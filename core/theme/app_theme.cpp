/*
 * Builds a theme from a preset and puts it on a widget tree. The factory derives a colour scheme
 * from a seed, replaces its surface roles and computes the remaining colours from the result.
 * AppTheme::apply then sets the style sheet and palette and publishes the theme, and AppTheme::of
 * finds it from a widget below or answers with a classic light default. The colour helpers at the
 * end repeat that lookup on each call, so a view has to ask again after a theme change.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_input_theme.h"
#include "core/theme/app_scope.h"

#include <QWidget>

#include <cmath>

namespace verdane {
namespace {

// Serves both as the property the theme is stored under and as the key isThemeChange compares.
constexpr const char* themeKey = "verdaneAppTheme";

// Takes 0xAARRGGBB. fromRgba keeps the alpha byte, which constructing a QColor directly from the
// number would ignore: 0x1AFFFFFF is white at 26/255, about 10 percent.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

// Uses the enum value as an index, so the rows of appThemePresets must stay in the order of the
// enum.
const AppThemePresetInfo& infoOf(AppThemePreset preset) { return appThemePresets()[std::size_t(preset)]; }

// Surface roles shared by both families, replacing the generated ones.
void replaceSurfaceRoles(AppColorScheme& s) {
    // The container steps run away from the page in one direction: lighter in the dark set (red
    // channel 0x17 up to 0x30), darker in the light set (0xFF down to 0xDD). Keep that order when
    // changing a value, so that stacked surfaces stay distinct.
    if (s.dark) {
        s.surface = argb(0xFF111512);
        s.surfaceContainerLowest = argb(0xFF171C18);
        s.surfaceContainerLow = argb(0xFF1B211D);
        s.surfaceContainer = argb(0xFF212823);
        s.surfaceContainerHigh = argb(0xFF28302A);
        s.surfaceContainerHighest = argb(0xFF303A33);
        s.outlineVariant = argb(0xFF414D45);
    } else {
        s.surface = argb(0xFFF5F7F5);
        s.surfaceContainerLowest = argb(0xFFFFFFFF);
        s.surfaceContainerLow = argb(0xFFF0F4F0);
        s.surfaceContainer = argb(0xFFEBF0EB);
        s.surfaceContainerHigh = argb(0xFFE5ECE6);
        s.surfaceContainerHighest = argb(0xFFDDE6DE);
        s.outlineVariant = argb(0xFFD5DED6);
    }
}

// Alpha is written in fixed notation with three decimals, so 0x80 gives 0.502 and a tiny alpha
// never turns into exponent form. The markers don't ask for localised numbers, so the decimal mark
// is a dot in every locale.
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// Scroll bars and the month calendar in the scheme's colours: Qt's stock ones
// stay light under the dark presets. A thin handle in on-surface-variant over a
// transparent track; the calendar's navigation bar (month and year buttons,
// month menu, year box) in a surface colour with on-surface text.
QString scrollBarAndCalendarRules(const AppColorScheme& s) {
    // The handle is 10px minus a 2px margin on both sides, so 6px thick, and the 3px radius makes
    // its ends round. The line buttons are given no size, which removes the arrows. Change
    // thickness, margin and radius together.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }\n"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; border: none; }\n"
               "QScrollBar::handle { background: %1; border-radius: 3px; }\n"
               "QScrollBar::handle:vertical { min-height: 32px; margin: 2px; }\n"
               "QScrollBar::handle:horizontal { min-width: 32px; margin: 2px; }\n"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n"
               "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %3; }\n"
               "QCalendarWidget QWidget#qt_calendar_navigationbar QToolButton { color: %4; background: transparent; }\n"
               "QCalendarWidget QWidget#qt_calendar_navigationbar QToolButton:hover { background: %5; }\n"
               "QCalendarWidget QSpinBox { background: %6; color: %4; border: none; border-radius: 4px;"
               " selection-background-color: %7; selection-color: %8; }\n")
        .arg(css(withAlpha(s.onSurfaceVariant, 0.38)), css(withAlpha(s.onSurfaceVariant, 0.6)),
             css(s.surfaceContainerLow), css(s.onSurface), css(withAlpha(s.onSurface, 0.08)),
             css(s.surfaceContainerHigh), css(s.primary), css(s.onPrimary));
}

// Built at the first lookup that finds no theme and shared from then on. With its visuals removed,
// AppThemeVisuals::of falls back to the classic ones.
std::shared_ptr<const AppTheme> defaultTheme() {
    static const std::shared_ptr<const AppTheme> theme = [] {
        // A theme the factory did not build carries no visuals.
        auto t = AppThemeFactory::build(AppThemePreset::classicLight);
        t->visuals.reset();
        return std::shared_ptr<const AppTheme>(std::move(t));
    }();
    return theme;
}

}  // namespace

const std::vector<AppThemePresetInfo>& appThemePresets() {
    // The texts are what gets stored, so changing one makes an already saved choice unknown. The
    // row order matters too, because infoOf indexes this table.
    static const std::vector<AppThemePresetInfo> presets{
        {AppThemePreset::classicLight, "classic_light", AppThemeFamily::classic, AppBrightness::light},
        {AppThemePreset::classicDark, "classic_dark", AppThemeFamily::classic, AppBrightness::dark},
        {AppThemePreset::liquidGlassLight, "liquid_glass_light", AppThemeFamily::liquidGlass, AppBrightness::light},
        {AppThemePreset::liquidGlassDark, "liquid_glass_dark", AppThemeFamily::liquidGlass, AppBrightness::dark},
    };
    return presets;
}

QString storageValue(AppThemePreset preset) { return QString::fromLatin1(infoOf(preset).storageValue); }
AppThemeFamily family(AppThemePreset preset) { return infoOf(preset).family; }
AppBrightness brightness(AppThemePreset preset) { return infoOf(preset).brightness; }

AppThemePreset appThemePresetFromStorageValue(const std::optional<QString>& text) {
    if (text) {
        // The comparison is exact, including case. An unknown text ends in the same classic light
        // preset as a missing one.
        for (const AppThemePresetInfo& info : appThemePresets()) {
            if (*text == QLatin1String(info.storageValue)) {
                return info.preset;
            }
        }
    }
    return AppThemePreset::classicLight;
}

AppThemeVisuals AppThemeVisuals::classic() { return {}; }

AppThemeVisuals AppThemeVisuals::liquidLight() {
    // The values are positional and five of them are colours, so two swapped lines would still
    // compile. The first byte is the alpha: 0xBA is 186/255, about 73 percent.
    return {AppThemeFamily::liquidGlass,
            argb(0xBAFAFCFA),
            argb(0x1AFFFFFF),
            argb(0x241D3B29),
            argb(0x14192C20),
            argb(0x24147A55),
            12.0};
}

AppThemeVisuals AppThemeVisuals::liquidDark() {
    // Same positions as in liquidLight; here the first colour is denser, with 0xCC being 80
    // percent.
    return {AppThemeFamily::liquidGlass,
            argb(0xCC202722),
            argb(0x0CFFFFFF),
            argb(0x30FFFFFF),
            argb(0x33000000),
            argb(0x3665D69B),
            12.0};
}

AppThemeVisuals AppThemeVisuals::of(const QWidget* widget) {
    const auto theme = AppTheme::of(widget);
    return theme->visuals.value_or(classic());
}

AppThemeVisuals AppThemeVisuals::lerp(const std::optional<AppThemeVisuals>& other, double t) const {
    // With nothing to blend towards, the result is the same for every t.
    if (!other) {
        return *this;
    }
    AppThemeVisuals out;
    // A family can't be mixed, so it switches at the midpoint. NaN needs its own test because it
    // fails every comparison, and it counts as past the midpoint.
    out.family = (std::isnan(t) || t >= 0.5) ? other->family : family;
    out.glassFill = lerpColor(glassFill, other->glassFill, t);
    out.glassHighlight = lerpColor(glassHighlight, other->glassHighlight, t);
    out.glassBorder = lerpColor(glassBorder, other->glassBorder, t);
    out.glassShadow = lerpColor(glassShadow, other->glassShadow, t);
    out.selectionTint = lerpColor(selectionTint, other->selectionTint, t);
    // t isn't clamped here, so an overshooting curve carries through: from 4 to 12 at 1.25 gives
    // 14.
    out.blurSigma = blurSigma + (other->blurSigma - blurSigma) * t;
    return out;
}

// The first matching state decides and the tints don't add up: a button both pressed and hovered
// gets 0.12, not 0.18. Disabled comes first, so it suppresses the rest.
QColor AppTheme::overlayFor(const AppInteractionState& state) const {
    if (state.disabled) {
        return QColor(0, 0, 0, 0);
    }
    if (state.pressed) {
        return withAlpha(scheme.primary, 0.12);
    }
    if (state.focused) {
        return withAlpha(scheme.primary, 0.10);
    }
    if (state.hovered) {
        return withAlpha(scheme.primary, 0.06);
    }
    return QColor(0, 0, 0, 0);
}

QColor AppTheme::inputFill(bool focused) const {
    // Unfocused, the overlay has alpha 0 and leaves the plain surface colour; focus lays 6 percent
    // of the primary colour over it.
    return compositeOver(withAlpha(scheme.primary, focused ? 0.06 : 0.0), scheme.surfaceContainerLow);
}

std::shared_ptr<AppTheme> AppThemeFactory::build(AppThemePreset preset) {
    const bool dark = brightness(preset) == AppBrightness::dark;
    const bool liquid = family(preset) == AppThemeFamily::liquidGlass;
    // Both classic presets share one seed, while liquid glass has one for each brightness. The
    // liquid seeds return with a lower alpha as the last colour in liquidLight and liquidDark, so
    // change them together.
    const quint32 seed = liquid ? (dark ? 0xFF65D69B : 0xFF147A55) : 0xFF4CAF50;

    auto theme = std::make_shared<AppTheme>();
    AppTheme& t = *theme;
    t.brightness = brightness(preset);
    t.scheme = AppColorScheme::fromSeed(seed, dark);
    // Must come before the colours below are derived: the outline, divider, bar and background
    // colours read the roles replaced here and would otherwise keep the generated ones.
    replaceSurfaceRoles(t.scheme);
    t.visuals =
        liquid ? (dark ? AppThemeVisuals::liquidDark() : AppThemeVisuals::liquidLight()) : AppThemeVisuals::classic();
    const AppColorScheme& s = t.scheme;

    t.outlineSide = withAlpha(s.outlineVariant, dark ? 0.7 : 0.8);
    t.hoverColor = withAlpha(s.primary, 0.06);
    t.highlightColor = withAlpha(s.primary, 0.10);
    t.pageTransition = AppPageTransition::fadeForwards;
    t.appBarOverlay = AppSystemUi::overlayStyle(s.surface, t.brightness);
    t.dialogBarrierColor = withAlpha(s.scrim, dark ? 0.40 : 0.24);
    // The classic family leaves this member at its default.
    if (liquid) {
        t.drawerScrimColor = withAlpha(s.scrim, dark ? 0.40 : 0.22);
    }
    // Liquid glass gets a fully transparent colour here and for the date picker, so the theme puts
    // no solid fill behind them.
    t.navigationBarBackground = liquid ? QColor(0, 0, 0, 0) : s.surfaceContainerLowest;
    t.datePickerBackground = liquid ? QColor(0, 0, 0, 0) : s.surfaceContainerLowest;
    t.dividerColor = withAlpha(s.outlineVariant, 0.65);
    return theme;
}

QPalette AppTheme::palette() const {
    const AppColorScheme& s = scheme;
    QPalette p;
    p.setColor(QPalette::Window, s.surface);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surfaceContainerLowest);
    p.setColor(QPalette::AlternateBase, s.surfaceContainerLow);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, s.surfaceContainerLow);
    // Button labels use the primary colour, in line with the basic QPushButton rule of the style
    // sheet.
    p.setColor(QPalette::ButtonText, s.primary);
    p.setColor(QPalette::BrightText, s.error);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.primary);
    p.setColor(QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(QPalette::Light, s.surfaceContainerHighest);
    p.setColor(QPalette::Midlight, s.outlineVariant);
    p.setColor(QPalette::Mid, s.outline);
    p.setColor(QPalette::Dark, s.outline);
    p.setColor(QPalette::Shadow, s.shadow);
    // The calls above name no colour group and so set the disabled one as well. These three must
    // follow them, or the normal text colours would overwrite the faded ones.
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

// Joins blocks of rules into one sheet. Where two matching selectors weigh the same the later one
// wins, so moving a rule or a block can change how a state looks.
QString AppTheme::styleSheet() const {
    const AppColorScheme& s = scheme;
    QString out;
    // Under a style sheet Qt hands no palette down to the children, so text,
    // selection and the backgrounds of text and list views are set here for the
    // whole tree; views that colour a label themselves give it a rule of its own
    // (setAppLabelColor), which wins over these.
    const QString text = css(s.onSurface);
    // The same 38 percent of the text colour that palette() uses for disabled text.
    const QString disabledText = css(withAlpha(s.onSurface, 0.38));
    out += QStringLiteral(
               "QLabel, QCheckBox, QRadioButton, QGroupBox, QAbstractItemView, QTextBrowser, QTextEdit { color: %1; }\n"
               "QLabel[textRole=\"secondary\"] { color: %2; }\n"
               "QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled, QGroupBox:disabled,"
               " QAbstractItemView:disabled, QTextBrowser:disabled, QTextEdit:disabled { color: %3; }\n"
               "QLabel, QLineEdit, QPlainTextEdit, QTextEdit, QAbstractItemView"
               " { selection-background-color: %4; selection-color: %5; }\n"
               "QListView, QTreeView, QScrollArea, QScrollArea > QWidget > QWidget, QTextBrowser,"
               " QTextEdit[readOnly=\"true\"] { background: transparent; }\n"
               // Tables paint their cells (a calendar's days too) in the background colour.
               "QTableView { background: %6; }\n"
               "QAbstractItemView { alternate-background-color: %7; }\n"
               // Qt's own file dialog takes the theme's texts, so it takes its background too.
               "QFileDialog { background: %6; }\n")
               .arg(text, css(s.onSurfaceVariant), disabledText, css(s.primary), css(s.onPrimary),
                    css(s.surfaceContainerLowest), css(s.surfaceContainerLow));
    // Circular arcs here; the frosted views paint their superellipses themselves.
    out += QStringLiteral(
               "QPushButton { min-height: %1px; min-width: %1px; border-radius: %2px; padding: 0 16px;"
               " color: %3; background: transparent; border: none; }\n"
               "QPushButton:hover { background: %4; }\n"
               "QPushButton:pressed { background: %5; }\n"
               "QPushButton:focus { background: %6; }\n"
               "QPushButton:disabled, QPushButton[muted=\"true\"] { color: %7; }\n"
               // Chips and other checkable buttons show their selection.
               "QPushButton:checked { background: %12; color: %13; }\n"
               "QPushButton[buttonRole=\"filled\"] { background: %3; color: %8; }\n"
               "QPushButton[buttonRole=\"elevated\"] { background: %9; color: %10; }\n"
               "QPushButton[buttonRole=\"outlined\"] { border: 1px solid %11; }\n")
               .arg(minimumButtonSize)
               .arg(radii.button)
               .arg(css(s.primary), css(withAlpha(s.primary, 0.06)), css(withAlpha(s.primary, 0.12)),
                    css(withAlpha(s.primary, 0.10)), css(withAlpha(s.onSurface, 0.38)), css(s.onPrimary),
                    css(s.primaryContainer))
               .arg(css(s.onPrimaryContainer), css(outlineSide), css(s.secondaryContainer),
                    css(s.onSecondaryContainer));
    // An attribute weighs as much as a pseudo-state, so the later plain rule for filled buttons
    // beats the general hover, pressed and disabled rules. Each state of a filled button therefore
    // needs a selector naming both. Hover and pressed mix 8 and 12 percent of the label colour
    // into the fill, since a tint of primary on primary wouldn't show.
    out += QStringLiteral(
               "QPushButton[buttonRole=\"filled\"]:hover { background: %1; }\n"
               "QPushButton[buttonRole=\"filled\"]:pressed { background: %2; }\n"
               "QPushButton[buttonRole=\"filled\"]:disabled { background: %3; color: %4; }\n"
               // A muted button still takes presses (a form's submit button shows what is
               // missing) but looks disabled in every state: its fill goes too, not only the
               // text, or the muted text would sit on the full accent colour.
               "QPushButton[buttonRole=\"filled\"][muted=\"true\"],"
               " QPushButton[buttonRole=\"elevated\"][muted=\"true\"],"
               " QPushButton[buttonRole=\"elevated\"]:disabled { background: %3; color: %4; }\n"
               "QPushButton[buttonRole=\"outlined\"][muted=\"true\"],"
               " QPushButton[buttonRole=\"outlined\"]:disabled { border-color: %3; }\n")
               .arg(css(compositeOver(withAlpha(s.onPrimary, 0.08), s.primary)),
                    css(compositeOver(withAlpha(s.onPrimary, 0.12), s.primary)), css(withAlpha(s.onSurface, 0.12)),
                    css(withAlpha(s.onSurface, 0.38)));
    // Tool buttons take the normal text colour rather than primary, but share the 0.06 and 0.12
    // tints with overlayFor. The number calls come first because they fill markers 1 and 2; the
    // six texts then take 3 to 8 in order.
    out +=
        QStringLiteral(
            "QToolButton { min-height: %1px; min-width: %1px; border-radius: %2px; border: none; background: transparent;"
            " color: %5; }\n"
            "QToolButton:hover { background: %3; }\n"
            "QToolButton:pressed { background: %4; }\n"
            "QToolButton:disabled { color: %6; }\n"
            "QToolButton:checked { background: %7; color: %8; }\n")
            .arg(minimumButtonSize)
            .arg(radii.iconButton)
            .arg(css(withAlpha(s.primary, 0.06)), css(withAlpha(s.primary, 0.12)), text, disabledText,
                 css(s.secondaryContainer), css(s.onSecondaryContainer));
    const AppInputTheme input = AppInputTheme::of(*this);
    // Each border text is inserted as whole declarations with no separator after it, so it has to
    // end in a semicolon, or the padding that follows in the first rule would be lost. The error
    // rule weighs the same as the focus rule and comes later, so its border also wins on a focused
    // field; the last rule names both states to give that case its own border.
    out +=
        QStringLiteral(
            "QLineEdit, QPlainTextEdit, QTextEdit[inputField=\"true\"] { background: %1; color: %2; %3 padding: 14px; }\n"
            "QLineEdit:focus, QPlainTextEdit:focus { background: %4; %5 }\n"
            "QLineEdit[inputError=\"true\"] { %6 }\n"
            "QLineEdit[inputError=\"true\"]:focus { %7 }\n")
            .arg(css(input.fill), css(s.onSurface), appInputBorderCss(input.enabledBorder), css(input.focusedFill),
                 appInputBorderCss(input.focusedBorder), appInputBorderCss(input.errorBorder),
                 appInputBorderCss(input.focusedErrorBorder));
    // Tooltips use the inverse pair of colours, matching the tooltip roles in palette().
    out += QStringLiteral(
               "QToolTip { padding: 8px 12px; background: %1; color: %2; border: none; border-radius: %3px; }\n")
               .arg(css(s.inverseSurface), css(s.onInverseSurface))
               .arg(radii.tooltip);
    // Each arg call fills the lowest markers still open, so the calls must follow the numbering:
    // two colours take 1 and 2, the radius takes 3 and the selection tint takes 4. Reordering the
    // calls would put a colour where the radius belongs.
    out += QStringLiteral(
               "QMenu { background: %1; color: %2; border-radius: %3px; padding: 6px 0; }\n"
               "QMenu::item { min-height: 32px; padding: 8px 16px; }\n"
               "QMenu::item:selected { background: %4; }\n")
               .arg(css(s.surfaceContainerLowest), css(s.onSurface))
               .arg(radii.popupMenu)
               .arg(css(withAlpha(s.onSurface, 0.07)));
    // Once the indicator is styled at all Qt draws none of it, so box, fill
    // and tick are all given here; the tick image contrasts with the fill.
    const bool darkFill = s.onPrimary.lightnessF() > s.primary.lightnessF();
    // Width and height measure the content, so the 2px border makes the box 22px across. A checked
    // and disabled box has its own rule because the disabled rule changes just the border and
    // would leave the fill in the primary colour.
    out += QStringLiteral(
               "QCheckBox { spacing: 10px; }\n"
               "QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %1; border-radius: %2px;"
               " background: transparent; }\n"
               "QCheckBox::indicator:hover { border-color: %3; }\n"
               "QCheckBox::indicator:checked { background: %3; border-color: %3; image: url(%4); }\n"
               "QCheckBox::indicator:disabled { border-color: %5; }\n"
               "QCheckBox::indicator:checked:disabled { background: %5; border-color: transparent; }\n")
               .arg(css(s.onSurfaceVariant))
               .arg(radii.checkbox)
               .arg(css(s.primary),
                    darkFill ? QStringLiteral(":/icons/check_mark_on_dark_fill.svg")
                             : QStringLiteral(":/icons/check_mark_on_light_fill.svg"),
                    css(withAlpha(s.onSurface, 0.38)));
    out += scrollBarAndCalendarRules(s);
    out += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; }\n").arg(css(dividerColor));
    return out;
}

std::shared_ptr<const AppTheme> AppTheme::of(const QWidget* widget) {
    // The optional can hold a null pointer, hence the second test. A null theme on the nearest
    // scope ends the search and gives the default; themes further up aren't consulted.
    if (auto theme = nearestScopeValue<std::shared_ptr<const AppTheme>>(widget, themeKey); theme && *theme) {
        return *theme;
    }
    return defaultTheme();
}

bool AppTheme::isThemeChange(const QEvent* event) {
    // The type is tested first because the cast is valid only for a scope event. The key is
    // compared by its characters, so it needn't be the same pointer.
    return event->type() == AppScopeChangedEvent::eventType() &&
           qstrcmp(static_cast<const AppScopeChangedEvent*>(event)->key(), themeKey) == 0;
}

// theme must not be null, since its sheet and palette are read straight away.
void AppTheme::apply(QWidget* root, std::shared_ptr<const AppTheme> theme) {
    // The style sheet first: replacing it restores the palette the root had when
    // the previous sheet was polished, which would undo a palette set before it.
    root->setStyleSheet(theme->styleSheet());
    root->setPalette(theme->palette());
    // Comes last for two reasons: it gives the pointer away, and it notifies the whole tree before
    // returning, so handlers already find the new sheet and palette in place. The value is stored
    // as a shared pointer to a const theme, the exact type AppTheme::of asks for.
    setScopeValue(root, themeKey, std::move(theme));
}

AppSystemUiOverlayStyle AppSystemUi::overlayStyle(const QColor& color, AppBrightness brightness) {
    // Icons need to contrast with the bar behind them, so a dark theme gets light icons and a
    // light theme dark ones.
    const AppBrightness opposite = brightness == AppBrightness::dark ? AppBrightness::light : AppBrightness::dark;
    AppSystemUiOverlayStyle style;
    style.statusBarColor = QColor(0, 0, 0, 0);
    style.statusBarBrightness = brightness;
    style.statusBarIconBrightness = opposite;
    style.navigationBarIconBrightness = opposite;
    style.navigationBarDividerColor = QColor(0, 0, 0, 0);
    style.navigationBarContrastEnforced = false;
    // Drawn edge to edge, the bar would let the page show through; otherwise it takes the colour
    // passed in, which for a built theme is its surface.
    style.navigationBarColor = edgeToEdge() ? QColor(0, 0, 0, 0) : color;
    return style;
}

bool AppSystemUi::edgeToEdge() { return false; }

// Decides for the helpers below whether a view keeps its own colour. In the other themes a scheme
// role replaces it, so that a colour picked for a white page doesn't end up on a dark or glass
// one.
bool isClassicLightTheme(const QWidget* widget) {
    const auto theme = AppTheme::of(widget);
    return !theme->scheme.dark && !theme->liquid();
}

QColor appThemePrimaryTextColor(const QWidget* widget, const std::optional<QColor>& color) {
    // A black passed in stays black in classic light and becomes the on-surface colour in classic
    // dark. Without a colour the scheme role is used in every theme, classic light included.
    if (color && isClassicLightTheme(widget)) {
        return *color;
    }
    return AppTheme::of(widget)->scheme.onSurface;
}

QColor appThemeSecondaryTextColor(const QWidget* widget, const std::optional<QColor>& color) {
    // Same choice as for primary text, with the softer on-surface-variant role as the fallback.
    if (color && isClassicLightTheme(widget)) {
        return *color;
    }
    return AppTheme::of(widget)->scheme.onSurfaceVariant;
}

QColor appThemeNeutralBorderColor(const QWidget* widget, const std::optional<QColor>& color) {
    // The fallback is the replaced outline-variant role at full strength, whereas the theme's
    // outlineSide uses it at 70 or 80 percent.
    if (color && isClassicLightTheme(widget)) {
        return *color;
    }
    return AppTheme::of(widget)->scheme.outlineVariant;
}

QColor appThemeSubtleFillColor(const QWidget* widget, const std::optional<QColor>& color) {
    // The fallback is also the base of the unfocused input fill, so such areas match the text
    // fields.
    if (color && isClassicLightTheme(widget)) {
        return *color;
    }
    return AppTheme::of(widget)->scheme.surfaceContainerLow;
}

QColor appThemeAccentColor(const QWidget* widget, const std::optional<QColor>& classicLightColor) {
    // The fallback differs between the two liquid presets, because their schemes grow from
    // different seeds.
    if (classicLightColor && isClassicLightTheme(widget)) {
        return *classicLightColor;
    }
    return AppTheme::of(widget)->scheme.primary;
}

QColor appThemeReadableOnColor(const QWidget* widget, const QColor& color) {
    // In classic light the answer is white whatever the colour; its darkness counts just in the
    // other themes.
    if (isClassicLightTheme(widget) || isDarkColor(color)) {
        return Qt::white;
    }
    return Qt::black;
}

QColor appThemePageBackground(const QWidget* widget) {
    // Classic light pages are pure white, not the scheme's slightly grey 0xFFF5F7F5. The other
    // presets use their surface role.
    if (isClassicLightTheme(widget)) {
        return argb(0xFFFFFFFF);
    }
    return AppTheme::of(widget)->scheme.surface;
}

QColor appThemeLiquidContentCardFill(const QWidget* widget, const std::optional<QColor>& tint) {
    const auto theme = AppTheme::of(widget);
    const QColor base = theme->scheme.surfaceContainerLowest;
    if (!tint) {
        return base;
    }
    // The tint is mixed into the base instead of being left translucent, so the page doesn't show
    // through the card. An opaque black tint on the white light base gives about 224 per channel,
    // 255 times 0.88. Dark themes take a stronger share, 20 percent against 12.
    return compositeOver(withAlpha(*tint, theme->scheme.dark ? 0.20 : 0.12), base);
}

QColor appThemeLiquidContentCardBorder(const QWidget* widget, const std::optional<QColor>& tint) {
    const auto theme = AppTheme::of(widget);
    const bool dark = theme->scheme.dark;
    // With a tint the border is a mix over the outline-variant colour; without one it is the
    // outline colour at partial alpha, which lets the background through.
    const QColor base = tint ? compositeOver(withAlpha(*tint, dark ? 0.38 : 0.46), theme->scheme.outlineVariant)
                             : withAlpha(theme->scheme.outline, dark ? 0.40 : 0.42);
    // Asked through AppThemeVisuals::of because the theme's own visuals can be empty, as in the
    // default theme; the classic ones then stand in.
    const QColor highlight = AppThemeVisuals::of(widget).glassHighlight;
    return compositeOver(withAlpha(highlight, dark ? 0.12 : 0.22), base);
}

}  // namespace verdane
