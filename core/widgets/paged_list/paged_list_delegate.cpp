#include "core/widgets/paged_list/paged_list_delegate.h"

#include <QEvent>
#include <QListView>
#include <QResizeEvent>

namespace verdane {

PagedListDelegate::PagedListDelegate(PagedListModel* model, QListView* list)
    : QStyledItemDelegate(list), model_(model), list_(list) {
    connect(model_, &QAbstractItemModel::dataChanged, this, &PagedListDelegate::markChanged);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
}

QSize PagedListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = list_->viewport()->width();
    if (model_->kindOf(index.row()) != PagedListModel::RowKind::item) {
        const QWidget* widget = list_->indexWidget(index);
        return {width, widget ? measure(widget, width) : 0};
    }
    const QString& key = model_->entryAt(index.row()).key;
    const auto known = heights_.constFind(key);
    if (known != heights_.cend() && known->width == width) {
        return {width, known->height};
    }
    // A row gets its view only through a report, so a row never reported and never measured has none.
    if (known == heights_.cend() && !unmeasured_.contains(key)) {
        return {width, estimate()};
    }
    const QWidget* widget = list_->indexWidget(index);
    if (!widget) {
        if (known == heights_.cend()) {
            return {width, estimate()};
        }
        // Until a view is built and reports, the last height stands at this width too.
        heights_[key].width = width;
        return {width, known->height};
    }
    const int height = measure(widget, width);
    remember(key, height, width);
    return {width, height};
}

void PagedListDelegate::rowWidgetResized(const QModelIndex& index) {
    if (!index.isValid() || model_->kindOf(index.row()) != PagedListModel::RowKind::item) {
        Q_EMIT sizeHintChanged(index);
        return;
    }
    const QString& key = model_->entryAt(index.row()).key;
    const auto known = heights_.find(key);
    const QWidget* widget = list_->indexWidget(index);
    // Only a shown, polished view measures as it will look; any other waits for the relayout.
    if (!widget || !widget->isVisible() || known == heights_.end()) {
        if (known != heights_.end()) {
            known->width = -1;
        } else {
            unmeasured_.insert(key);
        }
        Q_EMIT sizeHintChanged(index);
        return;
    }
    const int width = list_->viewport()->width();
    const int height = measure(widget, width);
    const bool moved = known->width != width || known->height != height;
    remember(key, height, width);
    if (moved) {
        Q_EMIT sizeHintChanged(index);
    }
}

void PagedListDelegate::forgetHeights() {
    heights_.clear();
    unmeasured_.clear();
    heightSum_ = 0;
}

bool PagedListDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ && watched != list_->viewport()) {
        return QStyledItemDelegate::eventFilter(watched, event);
    }
    // The list is no editor: its events only tell when the rows take other heights.
    switch (event->type()) {
        case QEvent::Resize:
            // The list relays out on its own only when its height changes.
            if (watched == list_->viewport() && static_cast<QResizeEvent*>(event)->oldSize().width() !=
                                                    static_cast<QResizeEvent*>(event)->size().width()) {
                Q_EMIT sizeHintChanged({});
            }
            break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
            if (watched == list_) {
                markAllChanged();
                Q_EMIT sizeHintChanged({});
            }
            break;
        default:
            break;
    }
    return false;
}

int PagedListDelegate::estimate() const {
    return heights_.isEmpty() ? defaultItemHeight : int(heightSum_ / heights_.size());
}

int PagedListDelegate::measure(const QWidget* widget, int width) const {
    return std::max(widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height(),
                    widget->minimumHeight());
}

void PagedListDelegate::remember(const QString& key, int height, int width) const {
    auto known = heights_.find(key);
    if (known == heights_.end()) {
        unmeasured_.remove(key);
        heights_.insert(key, {height, width});
        heightSum_ += height;
    } else {
        heightSum_ += height - known->height;
        *known = {height, width};
    }
}

void PagedListDelegate::markChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (model_->kindOf(row) != PagedListModel::RowKind::item) {
            continue;
        }
        const auto known = heights_.find(model_->entryAt(row).key);
        if (known != heights_.end()) {
            known->width = -1;
        }
    }
}

void PagedListDelegate::markAllChanged() {
    for (Measured& measured : heights_) {
        measured.width = -1;
    }
}

}  // namespace verdane
