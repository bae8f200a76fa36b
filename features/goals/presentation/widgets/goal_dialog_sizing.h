#pragma once
// Dialog bodies ask for the room they need: a dialog is laid out from its
// content's size hint, which a grid or a form of wrapping lines gives for a
// narrow column. These fix the body's width and the height it takes there.
class QWidget;

namespace verdane {

// The width a dialog body gets in a dialog of at most `dialogWidth` over `context`'s window.
int goalDialogBodyWidth(const QWidget* context, int dialogWidth);
// The most height a dialog body takes in `context`'s window before it scrolls.
int goalDialogBodyMaxHeight(const QWidget* context);
// Gives `body` the width and the height its layout needs at that width (at most `maxHeight`).
void fitGoalDialogBody(QWidget* body, int width, int maxHeight);
// Lets the dialog's content area around `body` grow to `height` (at most `maxHeight`).
void growGoalDialogContent(QWidget* body, int height, int maxHeight);
// Widens the dialog's content area around `body` so that `body` gets `width`.
void widenGoalDialogContent(QWidget* body, int width);
// The height of a grid of `count` cells `cellHeight` high, each at least `minCellWidth` wide, in `width`.
int goalChoiceGridHeight(int count, int width, int minCellWidth, int cellHeight);

}  // namespace verdane
