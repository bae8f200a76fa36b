#pragma once
// Button icons drawn from one glyph of the symbol font.
#include <QColor>
#include <QIcon>

namespace verdane {

QIcon verdaneGlyphIcon(char32_t codePoint, const QColor& color, int size = 18);

inline constexpr char32_t bugReportCodePoint = 0xE868;
inline constexpr char32_t contentCopyCodePoint = 0xE14D;
inline constexpr char32_t expandMoreCodePoint = 0xE5CF;
inline constexpr char32_t expandLessCodePoint = 0xE5CE;
inline constexpr char32_t closeCodePoint = 0xE5CD;
inline constexpr char32_t refreshCodePoint = 0xE5D5;
inline constexpr char32_t arrowBackCodePoint = 0xE5C4;

}  // namespace verdane
