/*
 * Names the icon glyphs as inline constexpr constants, so several source files can include them
 * and still share one definition.
 */
#pragma once
// Glyphs of the action record views (Material Symbols code points).
#include "core/icons/verdane_icons.h"

namespace verdane::actionIcons {

// The numbers select glyphs in the icon font: a wrong one still compiles and shows up just as a
// different or missing picture.
inline constexpr VerdaneIcon add{0xE145};
inline constexpr VerdaneIcon close{0xE5CD};
inline constexpr VerdaneIcon photoLibrary{0xE413};
inline constexpr VerdaneIcon brokenImage{0xE3AD};
inline constexpr VerdaneIcon flag{0xF0C6};
inline constexpr VerdaneIcon editNote{0xE745};
inline constexpr VerdaneIcon handshake{0xEBCB};
inline constexpr VerdaneIcon checkBox{0xE834};
inline constexpr VerdaneIcon deleteIcon{0xE872};
inline constexpr VerdaneIcon chevronRight{0xE5CC};
inline constexpr VerdaneIcon error{0xE000};
inline constexpr VerdaneIcon warning{0xE002};
inline constexpr VerdaneIcon chatBubble{0xE0CA};
inline constexpr VerdaneIcon favorite{0xE87E};
inline constexpr VerdaneIcon search{0xE8B6};

}  // namespace verdane::actionIcons
