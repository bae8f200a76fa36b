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
//
// With a painter, item rows have no widgets: the painter sizes and paints
// them, and a left click released on the row it was pressed on (or Enter or
// Space on the current row) activates it. A click on one of the row's painted
// targets activates the target instead, and the pointer over a target shows
// its tool tip. Header and footer rows keep their widgets.
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_painter.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QSet>
#include <QStyledItemDelegate>

class QListView;

namespace verdane {

class PagedListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int defaultItemHeight = 48;  // before any item row was measured

    PagedListDelegate(PagedListModel* model, QListView* list);

    // Item rows are painted by the painter; rows with widgets show them and nothing under them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The row's widget changed its size hint.
    void rowWidgetResized(const QModelIndex& index);
    // Item rows are painted from now on (an empty painter gives them back to their widgets),
    // and the model reads them as the painter's accessible text says.
    void setPainter(PagedListPainter painter);
    bool painted() const { return bool(painter_); }
    // What a painted row shows changed beside its item (an owner's state): it is measured and painted again.
    void rowLookChanged(const QModelIndex& index);
    // Drops the measured heights (the list shows other items now).
    void forgetHeights();
    // A painted target's tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The targets of the painted item row `index` where it lies now (none for other rows).
    QList<PagedListRowTarget> targetsOf(const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Measured {
        int height = 0;
        int width = -1;  // the width `height` holds for; -1 once it needs measuring again
    };

    bool paintedItem(const QModelIndex& index) const;
    std::optional<PagedListRowTarget> targetAt(const QModelIndex& index, QPoint at) const;
    bool pointerEvent(QEvent* event);
    bool keyEvent(QEvent* event);
    void activate(const QModelIndex& index, std::optional<QPoint> at);
    void activateTarget(const QModelIndex& index, const PagedListRowTarget& target);
    void setPressed(const QModelIndex& index, int target = -1);
    void setHovered(const QModelIndex& index, int target);
    int estimate() const;
    int measure(const QWidget* widget, int width) const;
    void remember(const QString& key, int height, int width) const;
    void markChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void markAllChanged();

    PagedListModel* model_ = nullptr;
    QListView* list_ = nullptr;
    mutable QHash<QString, Measured> heights_;
    mutable QSet<QString> unmeasured_;  // keys whose rows reported a view before their first measure
    mutable qint64 heightSum_ = 0;
    PagedListPainter painter_;
    QPersistentModelIndex pressed_;
    int pressedTarget_ = -1;  // the target of `pressed_` the press began on, or -1 for the row
    QPoint pressedAt_;
    QPersistentModelIndex hovered_;  // the row whose target `hoveredTarget_` is under the pointer
    int hoveredTarget_ = -1;
};

}  // namespace verdane
