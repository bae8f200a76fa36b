#pragma once
// A glyph of the outlined symbol font drawn filled. The font holds only the
// outlined drawings (its "bookmark" and "bookmark_border" are the same
// outline), so a filled mark is the glyph's outer contour painted solid.
#include <QColor>
#include <QIcon>

namespace verdane {

QIcon courseServiceFilledGlyphIcon(char32_t codePoint, const QColor& color, int size);

}  // namespace verdane
