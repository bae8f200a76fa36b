/*
 * Flows items into lines of the available width. arrange() does the line breaking for both
 * heightForWidth(), which wants just the height, and setGeometry(), which also places the items,
 * so the two agree. Items that report themselves empty, such as hidden widgets, take no space and
 * no gap.
 */
#include "core/widgets/controls/app_wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace verdane {

AppWrapLayout::AppWrapLayout(int spacing, int lineSpacing, QWidget* parent, Lines lines, Hint hint)
    : QLayout(parent), gap_(spacing), lineGap_(lineSpacing), lines_(lines), hint_(hint) {
    setContentsMargins(0, 0, 0, 0);
}

AppWrapLayout::~AppWrapLayout() {
    // The layout owns its items but not their widgets, which belong to the parent widget; clear()
    // is the call that removes those too. takeAt() returns null once the list is empty, which ends
    // the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void AppWrapLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* AppWrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void AppWrapLayout::clear() {
    while (QLayoutItem* item = takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() leaves the widget alive until the event loop runs, so without hide()
            // it would stay visible at its old place.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    invalidate();
}

QSize AppWrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize AppWrapLayout::sizeHint() const {
    if (hint_ == Hint::widestItem) {
        return minimumSize();
    }
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // The gap is added between items, not before the first: widths 30 and 40 with a gap of 8
        // give 78.
        width += item->sizeHint().width() + (width > 0 ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void AppWrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AppWrapLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int index = 0;
    bool firstLine = true;
    while (index < items_.size()) {
        int lineWidth = 0;
        int lineHeight = 0;
        int end = index;
        while (end < items_.size()) {
            if (items_[end]->isEmpty()) {
                ++end;
                continue;
            }
            const QSize hint = items_[end]->sizeHint();
            const int next = lineWidth + (lineWidth > 0 ? gap_ : 0) + hint.width();
            // The first item of a line is taken even when it is too wide; otherwise the line would
            // stay empty and the outer loop would not advance. In 100 px with a gap of 8, items of
            // 40, 50 and 30 fill a line to 98, and the third, reaching 136, starts the next.
            if (lineWidth > 0 && next > area.width()) {
                break;
            }
            lineWidth = next;
            lineHeight = std::max(lineHeight, hint.height());
            ++end;
        }
        // A run of empty items alone adds neither height nor a line gap.
        if (lineWidth > 0) {
            if (!firstLine) {
                y += lineGap_;
            }
            firstLine = false;
            if (apply) {
                int x = area.x() + (lines_ == Lines::centred ? std::max(0, (area.width() - lineWidth) / 2) : 0);
                for (int i = index; i < end; ++i) {
                    if (items_[i]->isEmpty()) {
                        continue;
                    }
                    const QSize hint = items_[i]->sizeHint();
                    const QSize size = hint.boundedTo(QSize(area.width(), hint.height()));
                    // A 20 px high item in a 30 px line sits 5 px down.
                    items_[i]->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), size));
                    x += hint.width() + gap_;
                }
            }
            y += lineHeight;
        }
        index = end;
    }
    // The height includes the margins, as heightForWidth() must answer for the whole layout.
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}

}  // namespace verdane
