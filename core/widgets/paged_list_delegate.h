#pragma once
// Paints the item rows of a paged list with the owner's item view; header and
// footer rows take the size of the widget they carry.
#include "core/widgets/paged_list_model.h"

#include <QStyledItemDelegate>

#include <functional>

class QListView;

namespace verdane {

// How the owner draws one item (type-erased).
struct PagedListItemView {
    std::function<void(QPainter*, const QStyleOptionViewItem&, const std::any&)> paint;
    std::function<QSize(const QStyleOptionViewItem&, const std::any&)> sizeHint;
};

class PagedListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PagedListDelegate(PagedListItemView view, PagedListModel* model, QListView* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setItemView(PagedListItemView view);
    // The header or footer row's widget changed its size.
    void rowWidgetResized(int row);

private:
    PagedListItemView view_;
    PagedListModel* model_;
    QListView* list_;
};

}  // namespace verdane
