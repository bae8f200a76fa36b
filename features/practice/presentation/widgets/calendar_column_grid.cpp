/*
 * Places items row by row in columns of equal width, with a function from the caller deciding how
 * many columns fit. arrange() serves two ends: heightForWidth() runs it without moving anything,
 * and setGeometry() runs it again to place the items. Both runs take their numbers from
 * columnsAt() and columnWidth(), so the height promised for a width is the height used.
 */
#include "features/practice/presentation/widgets/calendar_column_grid.h"

#include <QWidget>

#include <algorithm>

namespace verdane {

CalendarColumnGrid::CalendarColumnGrid(Columns columns, int gap, QWidget* parent)
    : QLayout(parent), columns_(std::move(columns)), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
}

CalendarColumnGrid::~CalendarColumnGrid() { qDeleteAll(items_); }

void CalendarColumnGrid::addItem(QLayoutItem* item) { items_.push_back(item); }

// The caller owns the item it takes; the null outside the range ends loops that take index 0 until
// nothing is left.
QLayoutItem* CalendarColumnGrid::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// The floor of 1 keeps columnWidth() from dividing by zero and makes the row loop in arrange()
// advance.
int CalendarColumnGrid::columnsAt(int width) const { return std::max(1, columns_(width)); }

int CalendarColumnGrid::columnWidth(int width) const {
    const int columns = columnsAt(width);
    // The remainder is dropped: width 500 with 3 columns and gap 8 gives (500 - 16) / 3 = 161,
    // which leaves one pixel free at the right.
    return std::max(0, (width - gap_ * (columns - 1)) / columns);
}

QSize CalendarColumnGrid::minimumSize() const {
    // The height comes from heightForWidth at the width given: a minimum of
    // every item in one column would make a scroll area keep that much room
    // below a wide grid and scroll through empty space.
    QSize size;
    for (QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

QSize CalendarColumnGrid::sizeHint() const {
    const int width = geometry().width() > 0 ? geometry().width() : 480;
    return {width, heightForWidth(width)};
}

void CalendarColumnGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CalendarColumnGrid::arrange(const QRect& rect, bool apply) const {
    const int columns = columnsAt(rect.width());
    const int width = columnWidth(rect.width());
    int y = rect.y();
    int total = 0;
    for (int first = 0; first < items_.size(); first += columns) {
        int rowHeight = 0;
        const int last = std::min<int>(int(items_.size()), first + columns);
        for (int i = first; i < last; ++i) {
            QLayoutItem* item = items_[i];
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, height, item->minimumSize().height()});
        }
        if (apply) {
            for (int i = first; i < last; ++i) {
                items_[i]->setGeometry(QRect(rect.x() + (i - first) * (width + gap_), y, width, rowHeight));
            }
        }
        y += rowHeight + gap_;
        // y ends one gap past the last row, so the height is summed apart: three rows of 20 with
        // gap 8 give 20 + 28 + 28 = 76.
        total += rowHeight + (first > 0 ? gap_ : 0);
    }
    return total;
}

}  // namespace verdane
