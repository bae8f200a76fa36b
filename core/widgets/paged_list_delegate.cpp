/*
 * Sizes and paints rows by their kind: item rows go through the owner's callbacks, while header
 * and footer rows are measured from the widget set on their index and paint nothing here.
 */
#include "core/widgets/paged_list_delegate.h"

#include <QListView>

namespace verdane {

PagedListDelegate::PagedListDelegate(PagedListItemView view, PagedListModel* model, QListView* list)
    : QStyledItemDelegate(list), view_(std::move(view)), model_(model), list_(list) {}

void PagedListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (model_->kindOf(index.row()) != PagedListModel::RowKind::item || !view_.paint) {
        return;
    }
    // Entries are counted without the headers: with 2 headers, row 5 is entry 3.
    view_.paint(painter, option, model_->entries()[index.row() - model_->headerCount()].item);
}

QSize PagedListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = list_->viewport()->width();
    if (model_->kindOf(index.row()) == PagedListModel::RowKind::item) {
        // Without a size callback an item is 48 high; the width is the viewport's in either case.
        QSize size = view_.sizeHint ? view_.sizeHint(option, model_->entries()[index.row() - model_->headerCount()].item)
                                    : QSize(width, 48);
        size.setWidth(width);
        return size;
    }
    const QWidget* widget = list_->indexWidget(index);
    // A header or footer row takes no height until its widget is set.
    if (!widget) {
        return {width, 0};
    }
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return {width, std::max(height, widget->minimumHeight())};
}

void PagedListDelegate::setItemView(PagedListItemView view) {
    view_ = std::move(view);
    list_->doItemsLayout();
}

// The view answers this signal by laying out its rows again, which asks sizeHint for the new
// height.
void PagedListDelegate::rowWidgetResized(int row) { Q_EMIT sizeHintChanged(model_->index(row)); }

}  // namespace verdane
