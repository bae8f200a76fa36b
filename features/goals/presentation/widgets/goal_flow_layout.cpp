/*
 * Places items row by row through arrange, which setGeometry runs to move them and heightForWidth
 * runs as a dry pass to measure, so that for the same width the height asked for matches the lines
 * laid out.
 */
#include "features/goals/presentation/widgets/goal_flow_layout.h"

#include <QWidget>

namespace verdane {

GoalFlowLayout::GoalFlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

GoalFlowLayout::~GoalFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void GoalFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* GoalFlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void GoalFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize GoalFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

int GoalFlowLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // The first item of a line stays put even when it is wider than the rect. In a rect 100
        // wide with gap 6, items 40 wide start at 0 and 46; a third would span 92 to 132, so it
        // wraps.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint.boundedTo(QSize(rect.width(), hint.height()))));
        }
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return items_.isEmpty() ? 0 : y + lineHeight - rect.y();
}

}  // namespace verdane
