/*
 * Keeps widgets only on the item rows close to the viewport. sync() works out the range of rows in
 * reach, releases built rows outside it and builds those inside that have none; a changed item
 * goes through rebuildChanged() instead, which replaces its view on the spot. Both share built_,
 * whose persistent indexes follow the rows as the model inserts, removes or reorders them. sync()
 * has to be called after a scroll or relayout, as the one signal connected here is dataChanged.
 */
#include "core/widgets/paged_list/paged_list_items.h"

#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_row.h"

#include <QApplication>
#include <QListView>

#include <algorithm>

namespace verdane {

PagedListItems::PagedListItems(QListView* list, PagedListModel* model, PagedListDelegate* delegate, QWidget* context,
                               Builder builder)
    : QObject(list), list_(list), model_(model), delegate_(delegate), context_(context), builder_(std::move(builder)) {
    connect(model_, &QAbstractItemModel::dataChanged, this, &PagedListItems::rebuildChanged);
}

QWidget* PagedListItems::viewAt(int row) const {
    const auto* shown = qobject_cast<PagedListRow*>(list_->indexWidget(model_->index(row)));
    return shown ? shown->content() : nullptr;
}

void PagedListItems::sync() {
    // A call that comes back in while built_ is being walked or filled returns at once, so the
    // vector does not change under the outer pass.
    if (syncing_) {
        return;
    }
    syncing_ = true;
    // Without a builder (painted rows) no row gets a view, and views built before go.
    const auto [first, last] = builder_ ? rowsInReach() : std::pair{0, -1};
    // The row view holding the focus stays built out of reach; it is found
    // once here, not by asking every built row.
    const QWidget* focusedRow = nullptr;
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->parentWidget() == list_->viewport()) {
            focusedRow = w;
            break;
        }
    }
    std::erase_if(built_, [&, first = first, last = last](const Built& built) {
        if (!built.row || !built.index.isValid()) {
            return true;  // the view released it with its row
        }
        const int row = built.index.row();
        if ((row >= first && row <= last) || (focusedRow && built.row == focusedRow)) {
            return false;
        }
        drop(built);
        return true;
    });
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(row);
        if (!list_->indexWidget(index)) {
            build(index);
        }
    }
    syncing_ = false;
}

std::pair<int, int> pagedListRowsInReach(const QListView& list, const PagedListModel& model, int margin) {
    const int begin = model.itemRow(0);
    const int end = model.footerRow();
    const int height = list.viewport()->height();
    if (begin >= end || height <= 0) {
        return {0, -1};
    }
    // Binary search for the first item row `past` no longer holds for, so about 14 rects are asked
    // for among 10,000 items instead of all of them. It needs `past` to hold for a leading run of
    // rows, which the top-to-bottom layout gives; when it holds for every row the result is `end`.
    const auto firstRow = [&](auto past) {
        int low = begin;
        int high = end;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (past(list.visualRect(model.index(middle)))) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    };
    const int top = -margin;
    const int bottom = height + margin;
    // With a viewport 600 high and a margin of 160, rows ending above -160 are skipped and the
    // last row taken starts at 760 or less.
    const int first = firstRow([top](const QRect& rect) { return rect.bottom() < top; });
    const int afterLast = firstRow([bottom](const QRect& rect) { return rect.top() <= bottom; });
    return {first, afterLast - 1};
}

std::pair<int, int> PagedListItems::rowsInReach() const { return pagedListRowsInReach(*list_, *model_, buildMargin); }

void PagedListItems::build(const QModelIndex& index) {
    if (QWidget* old = list_->indexWidget(index)) {
        old->hide();  // deleted later by the view
    }
    // Persistent because rows above may come or go before the widget next resizes; the callback
    // checks it and the guarded delegate pointer, as either may be gone by then.
    const QPersistentModelIndex place(index);
    auto* row = new PagedListRow([delegate = delegate_, place] {
        if (delegate && place.isValid()) {
            delegate->rowWidgetResized(place);
        }
    });
    row->setContent(builder_ ? builder_(context_, model_->entryAt(index.row()).item) : nullptr);
    list_->setIndexWidget(index, row);
    built_.push_back({place, row});
}

void PagedListItems::drop(const Built& built) {
    built.row->hide();
    list_->setIndexWidget(built.index, nullptr);
}

void PagedListItems::rebuildChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (model_->kindOf(row) != PagedListModel::RowKind::item) {
            continue;
        }
        const QModelIndex index = model_->index(row);
        auto built = std::find_if(built_.begin(), built_.end(), [&](const Built& b) { return b.index == index; });
        if (built != built_.end()) {
            // Copied out first, since erasing invalidates the iterator and build() appends a new
            // entry for the same row.
            const Built gone = *built;
            built_.erase(built);
            if (builder_) {
                build(index);
            } else if (gone.row) {
                drop(gone);
            }
        }
    }
}

}  // namespace verdane
