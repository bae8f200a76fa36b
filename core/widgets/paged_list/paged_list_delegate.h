#pragma once
// Sizes the rows of a paged list: a row with a widget takes the widget's
// height; an item row whose view is not built takes the height last measured
// for its key, or the average of the measured item rows.
#include "core/widgets/paged_list/paged_list_model.h"

#include <QHash>
#include <QStyledItemDelegate>

class QListView;

namespace verdane {

class PagedListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int defaultItemHeight = 48;  // before any item row was measured

    PagedListDelegate(PagedListModel* model, QListView* list);

    // Rows show their widgets; nothing is painted under them.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The row's widget changed its size hint.
    void rowWidgetResized(const QModelIndex& index);
    // Drops the measured heights (the list shows other items now).
    void forgetHeights();

private:
    int estimate() const;
    void remember(const QString& key, int height) const;

    PagedListModel* model_;
    QListView* list_;
    mutable QHash<QString, int> heights_;
    mutable qint64 heightSum_ = 0;
};

}  // namespace verdane
