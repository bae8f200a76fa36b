/*
 * Keeps the icons' code points in one place, to be wrapped in a VerdaneIcon and painted with
 * paintVerdaneIcon(). All the values lie in Unicode's Private Use Area, U+E000 to U+F8FF, so they
 * have a shape only in an icon font.
 */
#pragma once
// Glyphs of the bundled Material Symbols font used by the sign-in pages.
#include <QIcon>

namespace verdane::auth_icons {

inline constexpr char32_t chevronRight = 0xE5CC;
inline constexpr char32_t lockReset = 0xEADE;
inline constexpr char32_t arrowForward = 0xE5C8;
inline constexpr char32_t close = 0xE5CD;
inline constexpr char32_t phoneIphone = 0xE325;
inline constexpr char32_t phoneAndroid = 0xE324;
inline constexpr char32_t tablet = 0xE32F;
inline constexpr char32_t computer = 0xE30A;
inline constexpr char32_t deviceUnknown = 0xE339;
inline constexpr char32_t devices = 0xE1B1;
inline constexpr char32_t verifiedUser = 0xE8E8;
inline constexpr char32_t language = 0xE894;
inline constexpr char32_t arrowDropDown = 0xE5C5;
inline constexpr char32_t check = 0xE5CA;
inline constexpr char32_t scatterPlot = 0xE268;

}  // namespace verdane::auth_icons
