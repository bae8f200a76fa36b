#pragma once
// Code points of the symbol font used by the diagnostics page and its actions.
namespace verdane::diagnosticIcons {

inline constexpr char32_t checkCircle = 0xE86C;
inline constexpr char32_t info = 0xE88E;
inline constexpr char32_t travelExplore = 0xE2DB;
inline constexpr char32_t networkCheck = 0xE640;
inline constexpr char32_t error = 0xE000;
inline constexpr char32_t supportAgent = 0xF0E2;
inline constexpr char32_t save = 0xE161;

}  // namespace verdane::diagnosticIcons
