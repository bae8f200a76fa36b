#include "core/widgets/paged_list/paged_list_view.h"

#include <QTimer>

namespace verdane {

PagedListView::PagedListView(QMargins padding, QWidget* parent) : QListView(parent) { setViewportMargins(padding); }

void PagedListView::report() {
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
