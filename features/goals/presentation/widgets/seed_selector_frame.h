#pragma once
// What the two seed selectors share: the header with its icon and one-line
// title, the box that holds the grid at most 600 high, and the Cancel and
// Confirm buttons.
#include <QString>

class QPushButton;
class QWidget;

namespace verdane {

// An icon in the accent colour and the title, scaled down to fit one line.
QWidget* seedSelectorHeader(const QWidget* context, char32_t glyph, const QString& title);
// Holds the grid (or a progress indicator in its place), at most 600 high.
QWidget* seedSelectorBody(QWidget* grid);
QPushButton* seedSelectorCancelButton(const QWidget* context);
QPushButton* seedSelectorConfirmButton(const QWidget* context);

}  // namespace verdane
