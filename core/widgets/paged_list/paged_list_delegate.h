#pragma once
// Sizes the rows of a paged list: a row with a widget takes the widget's
// height; an item row whose view is not built takes the height last measured
// for its key, or the average of the measured item rows.
//
// An item row's measured height is kept for its key and the width it was
// measured at, so relayouts of the list measure no widget again: a row is
// measured anew only after its view reported a change, its item changed, the
// width changed or the list's font or style changed. A reported change whose
// shown view keeps its height asks for no relayout.
#include "core/widgets/paged_list/paged_list_model.h"

#include <QHash>
#include <QSet>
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Measured {
        int height = 0;
        int width = -1;  // the width `height` holds for; -1 once it needs measuring again
    };

    int estimate() const;
    int measure(const QWidget* widget, int width) const;
    void remember(const QString& key, int height, int width) const;
    void markChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void markAllChanged();

    PagedListModel* model_;
    QListView* list_;
    mutable QHash<QString, Measured> heights_;
    mutable QSet<QString> unmeasured_;  // keys whose rows reported a view before their first measure
    mutable qint64 heightSum_ = 0;
};

}  // namespace verdane
