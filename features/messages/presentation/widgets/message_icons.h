#pragma once
// Glyphs of the symbol font that the messages pages draw.
namespace verdane::messageIcons {

inline constexpr char32_t mail = 0xE158;
inline constexpr char32_t chatBubble = 0xE0CA;
inline constexpr char32_t edit = 0xE3C9;
inline constexpr char32_t visibility = 0xE8F4;
inline constexpr char32_t add = 0xE145;
inline constexpr char32_t arrowUpward = 0xE5D8;
inline constexpr char32_t attachFile = 0xE226;
inline constexpr char32_t image = 0xE3F4;
inline constexpr char32_t download = 0xF090;
inline constexpr char32_t share = 0xE80D;

}  // namespace verdane::messageIcons
