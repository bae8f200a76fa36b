#pragma once
// Button icons drawn from one glyph of the symbol font.
#include <QColor>
#include <QIcon>

class QAbstractButton;

namespace verdane {

QIcon verdaneGlyphIcon(char32_t codePoint, const QColor& color, int size = 18);
// Gives `button` the glyph in its theme's on-surface colour, now and after
// every change of theme.
void setThemedGlyphIcon(QAbstractButton* button, char32_t codePoint, int size = 18);

inline constexpr char32_t bugReportCodePoint = 0xE868;
inline constexpr char32_t contentCopyCodePoint = 0xE14D;
inline constexpr char32_t expandMoreCodePoint = 0xE5CF;
inline constexpr char32_t expandLessCodePoint = 0xE5CE;
inline constexpr char32_t closeCodePoint = 0xE5CD;
inline constexpr char32_t refreshCodePoint = 0xE5D5;
inline constexpr char32_t arrowBackCodePoint = 0xE5C4;
inline constexpr char32_t menuCodePoint = 0xE5D2;
inline constexpr char32_t moreCodePoint = 0xE5D3;
inline constexpr char32_t personCodePoint = 0xE7FD;
inline constexpr char32_t settingsCodePoint = 0xE8B8;
inline constexpr char32_t smartToyCodePoint = 0xF06C;
inline constexpr char32_t calendarTodayCodePoint = 0xE935;
inline constexpr char32_t chevronRightCodePoint = 0xE5CC;
inline constexpr char32_t constructionCodePoint = 0xEA3C;
inline constexpr char32_t moreVertCodePoint = 0xE5D4;
inline constexpr char32_t privacyTipCodePoint = 0xF0DC;
inline constexpr char32_t shieldCodePoint = 0xE9E0;
inline constexpr char32_t travelExploreCodePoint = 0xE2DB;
inline constexpr char32_t wifiCodePoint = 0xE63E;

}  // namespace verdane
