/*
 * Names single code points as char32_t, the type calendarGlyph() and the tile parameters take.
 * They all lie in Unicode's private use area, U+E000 to U+F8FF, where the standard assigns no
 * characters, so a value gives the intended picture only with the icon font it was chosen for.
 */
#pragma once
// The symbol-font glyphs of the calendar screens.
namespace verdane::calendar_glyph {

// Being inline constexpr, the constants can be included in many source files and still be one
// definition each. Their order carries no meaning, so a new one can go anywhere as long as its
// code point exists in the font.
inline constexpr char32_t add = 0xE145;
inline constexpr char32_t archive = 0xE149;
inline constexpr char32_t arrowDown = 0xE5DB;
inline constexpr char32_t arrowUp = 0xE5D8;
inline constexpr char32_t check = 0xE5CA;
inline constexpr char32_t checkBox = 0xE834;
inline constexpr char32_t checkBoxBlank = 0xE835;
inline constexpr char32_t checkCircle = 0xE86C;
inline constexpr char32_t checklist = 0xE6B1;
inline constexpr char32_t chevronRight = 0xE5CC;
inline constexpr char32_t close = 0xE5CD;
inline constexpr char32_t dragIndicator = 0xE945;
inline constexpr char32_t edit = 0xE3C9;
inline constexpr char32_t editCalendar = 0xE742;
inline constexpr char32_t editNote = 0xE745;
inline constexpr char32_t fileOpen = 0xEAF3;
inline constexpr char32_t expandLess = 0xE5CE;
inline constexpr char32_t expandMore = 0xE5CF;
inline constexpr char32_t filterList = 0xE152;
inline constexpr char32_t history = 0xE889;
inline constexpr char32_t insights = 0xF092;
inline constexpr char32_t libraryBooks = 0xE02F;
inline constexpr char32_t link = 0xE157;
inline constexpr char32_t listNumbered = 0xE242;
inline constexpr char32_t notifications = 0xE7F4;
inline constexpr char32_t radioUnchecked = 0xE836;
inline constexpr char32_t refresh = 0xE5D5;
inline constexpr char32_t schedule = 0xE8B5;
inline constexpr char32_t sort = 0xE164;
inline constexpr char32_t spa = 0xEB4C;
inline constexpr char32_t trash = 0xE872;
inline constexpr char32_t unfoldMore = 0xE5D7;

}  // namespace verdane::calendar_glyph
