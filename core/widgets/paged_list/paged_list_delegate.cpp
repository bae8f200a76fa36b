#include "core/widgets/paged_list/paged_list_delegate.h"

#include <QListView>

namespace verdane {

PagedListDelegate::PagedListDelegate(PagedListModel* model, QListView* list)
    : QStyledItemDelegate(list), model_(model), list_(list) {}

QSize PagedListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = list_->viewport()->width();
    const bool item = model_->kindOf(index.row()) == PagedListModel::RowKind::item;
    const QWidget* widget = list_->indexWidget(index);
    if (!widget) {
        return {width, item ? heights_.value(model_->entryAt(index.row()).key, estimate()) : 0};
    }
    const int height =
        std::max(widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height(),
                 widget->minimumHeight());
    if (item) {
        remember(model_->entryAt(index.row()).key, height);
    }
    return {width, height};
}

void PagedListDelegate::rowWidgetResized(const QModelIndex& index) { Q_EMIT sizeHintChanged(index); }

void PagedListDelegate::forgetHeights() {
    heights_.clear();
    heightSum_ = 0;
}

int PagedListDelegate::estimate() const {
    return heights_.isEmpty() ? defaultItemHeight : int(heightSum_ / heights_.size());
}

void PagedListDelegate::remember(const QString& key, int height) const {
    auto known = heights_.find(key);
    if (known == heights_.end()) {
        heights_.insert(key, height);
        heightSum_ += height;
    } else {
        heightSum_ += height - *known;
        *known = height;
    }
}

}  // namespace verdane
