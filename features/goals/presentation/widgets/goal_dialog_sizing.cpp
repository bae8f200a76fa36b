/*
 * Sizes dialog bodies from the window they open in. The first two functions give the width and the
 * height limit; fitGoalDialogBody applies them, then enlarges the surrounding content area, found
 * by walking up to the nearest ancestor named app-adaptive-dialog-content.
 */
#include "features/goals/presentation/widgets/goal_dialog_sizing.h"

#include "core/widgets/controls/app_choice_grid.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace verdane {

int goalDialogBodyWidth(const QWidget* context, int dialogWidth) {
    const QWidget* window = context ? context->window() : nullptr;
    // With 560 in a window 600 wide the result is min(496, 472) = 472; in a very narrow window the
    // floor of 200 wins.
    const int available = window ? window->width() - 128 : dialogWidth;
    // The glass family pads its panel more than the classic one.
    return std::max(200, std::min(dialogWidth - 64, available));
}

int goalDialogBodyMaxHeight(const QWidget* context) {
    const QWidget* window = context ? context->window() : nullptr;
    return window ? std::max(160, window->height() - 260) : 480;
}

void fitGoalDialogBody(QWidget* body, int width, int maxHeight) {
    // The plain size hint is the last resort, as wrapped lines have their true height only at the
    // final width.
    int height = body->sizeHint().height();
    if (QLayout* layout = body->layout(); layout && layout->hasHeightForWidth()) {
        height = layout->totalHeightForWidth(width);
    } else if (body->hasHeightForWidth()) {
        height = body->heightForWidth(width);
    }
    height = std::min(height, maxHeight);
    body->setMinimumSize(width, height);
    widenGoalDialogContent(body, width);
    growGoalDialogContent(body, height, maxHeight);
}

void growGoalDialogContent(QWidget* body, int height, int maxHeight) {
    // A dialog's own content area asks only for a few lines; it gets the body's height.
    for (QWidget* above = body->parentWidget(); above; above = above->parentWidget()) {
        if (above->objectName() == u"app-adaptive-dialog-content") {
            above->setMinimumHeight(std::min(height + 72, maxHeight));
            break;
        }
    }
}

void widenGoalDialogContent(QWidget* body, int width) {
    for (QWidget* above = body->parentWidget(); above; above = above->parentWidget()) {
        if (above->objectName() == u"app-adaptive-dialog-content") {
            // The content area pads its body by 24 on either side.
            above->setMinimumWidth(width + 48);
            break;
        }
    }
}

int goalChoiceGridHeight(int count, int width, int minCellWidth, int cellHeight) {
    const int columns = AppChoiceGrid::columnsFor(width, minCellWidth, 5);
    // Rounds up: 7 cells in 3 columns make 3 rows, which at height 40 take 3 * 40 + 2 * 8 = 136.
    const int rows = (count + columns - 1) / columns;
    return rows * cellHeight + std::max(0, rows - 1) * 8;
}

}  // namespace verdane
