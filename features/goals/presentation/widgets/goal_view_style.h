#pragma once
// The fixed colours and glyphs of the goal views: status colours that mean the
// same in every theme, and the symbol-font code points of their icons.
#include <QColor>

namespace verdane::goalView {

inline const QColor green = QColor::fromRgba(0xFF4CAF50);
inline const QColor red = QColor::fromRgba(0xFFF44336);
inline const QColor blue = QColor::fromRgba(0xFF2196F3);
inline const QColor orange = QColor::fromRgba(0xFFFF9800);
inline const QColor purple = QColor::fromRgba(0xFF9C27B0);
inline const QColor grey600 = QColor::fromRgba(0xFF757575);
inline const QColor deletedTint = QColor::fromRgba(0x1FFF9800);

inline constexpr char32_t addGlyph = 0xE145;
inline constexpr char32_t editGlyph = 0xF097;
inline constexpr char32_t checkBoxGlyph = 0xE834;
inline constexpr char32_t deleteGlyph = 0xE92E;
inline constexpr char32_t restoreGlyph = 0xE8B3;
inline constexpr char32_t deleteForeverGlyph = 0xE92B;
inline constexpr char32_t cloudOffGlyph = 0xE2C1;
inline constexpr char32_t flagGlyph = 0xF0C6;
inline constexpr char32_t ecoGlyph = 0xEA35;
inline constexpr char32_t starGlyph = 0xF09A;
inline constexpr char32_t addCircleGlyph = 0xE3BA;
inline constexpr char32_t closeGlyph = 0xE5CD;
inline constexpr char32_t calendarGlyph = 0xE935;
inline constexpr char32_t refreshGlyph = 0xE5D5;

}  // namespace verdane::goalView
