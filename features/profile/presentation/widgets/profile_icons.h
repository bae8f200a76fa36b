/*
 * Gives names to Material Symbols code points as char32_t constants, so that widgets can refer to
 * a glyph by name. The values lie in Unicode's private use area (U+E000 to U+F8FF), so they show
 * as icons only in a font that maps them. Each fits one UTF-16 unit, and inline constexpr lets
 * many sources include them without duplicate definitions.
 */
#pragma once
// The Material Symbols glyphs of the profile pages.
namespace verdane::profile_icons {

inline constexpr char32_t group = 0xE7EF;
inline constexpr char32_t psychology = 0xEA4A;
inline constexpr char32_t logout = 0xE9BA;
inline constexpr char32_t supportAgent = 0xF0E2;
inline constexpr char32_t edit = 0xE3C9;
inline constexpr char32_t cake = 0xE7E9;
inline constexpr char32_t work = 0xE943;
inline constexpr char32_t locationOn = 0xE0C8;
inline constexpr char32_t calendarMonth = 0xEBCC;
inline constexpr char32_t unfoldMore = 0xE5D7;
inline constexpr char32_t qrCode = 0xEF6B;
inline constexpr char32_t share = 0xE80D;
inline constexpr char32_t link = 0xE157;
inline constexpr char32_t cardGiftcard = 0xE8F6;
inline constexpr char32_t stars = 0xE8D0;
inline constexpr char32_t toll = 0xE8E0;
inline constexpr char32_t redeem = 0xE8B1;
inline constexpr char32_t personAdd = 0xE7FE;
inline constexpr char32_t schedule = 0xE8B5;
inline constexpr char32_t checkCircle = 0xE86C;
inline constexpr char32_t errorOutline = 0xE001;
inline constexpr char32_t workspacePremium = 0xE7AF;
inline constexpr char32_t school = 0xE80C;
inline constexpr char32_t volunteer = 0xEA70;

}  // namespace verdane::profile_icons
