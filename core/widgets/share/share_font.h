#pragma once
// The font family of share images: a CJK font shipped with the app, shown
// under the name "VerdaneShare" so share views never depend on system fonts.
#include <QString>

namespace verdane {

inline constexpr const char* shareFontFamily = "VerdaneShare";

// Registers the shipped font files when the font database lacks them and maps
// "VerdaneShare" onto their family. Idempotent; UI thread only.
void ensureShareFontFamily();

}  // namespace verdane
