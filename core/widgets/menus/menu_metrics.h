#pragma once
// Sizes every menu of the kit shares.
namespace verdane {

inline constexpr int kMenuItemHeight = 48;  // one entry's row
inline constexpr int kMenuPadding = 8;      // around a menu's glass

}  // namespace verdane
