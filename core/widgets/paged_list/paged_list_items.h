#pragma once
// The views of a paged list's item rows, built by the owner's builder only
// for the rows in or near the viewport and dropped when their rows leave that
// reach (a row holding the keyboard focus keeps its view). A row whose item
// changed value gets a new view; rows of unchanged items keep theirs.
#include "core/widgets/paged_list/paged_list_model.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <any>
#include <functional>
#include <utility>
#include <vector>

class QListView;

namespace verdane {

class PagedListDelegate;
class PagedListRow;

// The first and last item rows of `model` shown in `list` within `margin`
// pixels above and below its viewport (first > last when there are none);
// rows are laid out top to bottom.
std::pair<int, int> pagedListRowsInReach(const QListView& list, const PagedListModel& model, int margin);

class PagedListItems : public QObject {
    Q_OBJECT
public:
    // Builds the view of one item; `context` is the list it will show in.
    using Builder = std::function<QWidget*(QWidget* context, const std::any& item)>;

    static constexpr int buildMargin = 160;  // pixels above and below the viewport whose rows get views

    PagedListItems(QListView* list, PagedListModel* model, PagedListDelegate* delegate, QWidget* context,
                   Builder builder);

    // A new builder makes the views of rows built from now on; with none, rows get no views.
    void setBuilder(Builder builder) { builder_ = std::move(builder); }
    // Builds and drops views for the list's present scroll position and layout.
    void sync();
    // The built view of the item in `row`, or null.
    QWidget* viewAt(int row) const;
    int builtCount() const { return int(built_.size()); }

private:
    struct Built {
        QPersistentModelIndex index;
        QPointer<PagedListRow> row;
    };

    std::pair<int, int> rowsInReach() const;
    void build(const QModelIndex& index);
    void drop(const Built& built);
    void rebuildChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    QListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    QPointer<PagedListDelegate> delegate_;
    QWidget* context_ = nullptr;
    Builder builder_;
    std::vector<Built> built_;
    bool syncing_ = false;
};

}  // namespace verdane
