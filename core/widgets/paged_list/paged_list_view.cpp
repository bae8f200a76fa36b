/*
 * Turns three virtual hooks of QListView into one notification. Each override lets the base class
 * finish first, so a listener reads the new scroll offset or size. A relayout is reported from the
 * event loop instead.
 */
#include "core/widgets/paged_list/paged_list_view.h"

#include <QTimer>

namespace verdane {

PagedListView::PagedListView(QMargins padding, QWidget* parent) : QListView(parent) {
    setViewportMargins(padding);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PagedListView::report() {
    // The callback is empty until the owner sets it, and resizes or layouts can come before that.
    if (changed) {
        changed();
    }
}

void PagedListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    report();
}

void PagedListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    report();
}

void PagedListView::updateGeometries() {
    QListView::updateGeometries();
    // The rows have their new places only once the relayout is over.
    QTimer::singleShot(0, this, [this] { report(); });
}

}  // namespace verdane
