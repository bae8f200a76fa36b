#pragma once
// Fixed Material palette tones that views use whatever the theme.
#include <QColor>

namespace verdane {

inline const QColor kMaterialGrey300 = QColor::fromRgba(0xFFE0E0E0);

}  // namespace verdane
