#pragma once
// The parts of a list that a page fills from its own state, built and
// connected in one place: the view, the model, the delegate, the views of the
// rows in reach, the header rows and the footer row. The page says only what
// differs: its item type and how two of its values compare, how an item's row
// is built (or that the delegate paints or measures it), the padding, the
// number of header rows and, when it is not the plain one, the delegate.
//
//   PagedListParts parts = assemblePagedList<GoalListItem>(
//       {.objectName = QStringLiteral("goals-list"),
//        .headerCount = 1,
//        .build = [this](const GoalListItem& item, QWidget*) { return buildItem(item); }},
//       this);
//   parts.headers[0]->setContent(chips);
//   ...
//   showPagedListRows(parts.model, parts.items, pagedListEntries(goalListItems(inputs)));
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_painter.h"

#include <QList>
#include <QMargins>
#include <QString>

#include <any>
#include <concepts>
#include <functional>
#include <utility>
#include <vector>

class QListView;

namespace verdane {

class PagedListDelegate;
class PagedListRow;
class PagedListView;

struct PagedListParts {
    PagedListView* view = nullptr;
    PagedListModel* model = nullptr;
    PagedListDelegate* delegate = nullptr;
    PagedListItems* items = nullptr;  // null when no item row has a built view
    QList<PagedListRow*> headers;     // the header rows, empty until the page gives them content
    PagedListRow* footer = nullptr;   // null when the list has none
};

// The list's wiring with the item type erased.
struct PagedListWiring {
    QString objectName;
    QMargins padding;
    int headerCount = 0;
    // When set, these views are the header rows as they are (`headerCount` is ignored, and the parts' `headers`
    // stay empty); else each header row is a PagedListRow the page fills.
    QList<QWidget*> headerViews;
    PagedListModel::SameItem sameItem;
    // Makes the delegate when the page sizes, paints or activates rows its own way; empty: a PagedListDelegate.
    std::function<PagedListDelegate*(PagedListModel* model, QListView* list)> delegate;
    PagedListPainter painter;  // when set, the delegate paints the item rows
    PagedListItems::Builder itemBuilder;  // empty: item rows get no built views
    // The item views are kept even without a builder, for one that comes later (PagedListItems::setBuilder).
    bool buildsLater = false;
    // While it answers true, scrolls and relayouts build no views (the page builds them once its change settled).
    std::function<bool()> holdViews;
    // A row that reports a change at the width and height it was last laid out at asks for no relayout
    // (a page that rebuilds its header rows often, over a long list).
    bool relayoutOnlyOnNewHeight = false;
    bool footer = true;  // false: nothing shows below the last item
    int footerMinimumHeight = 1;  // the view hides the widgets of empty rows: an empty footer keeps this height
};

PagedListParts assemblePagedList(PagedListWiring wiring, QWidget* owner);

// The list's items become `entries` (by key: rows of staying items keep their views);
// the views of the rows in reach are built once the list has laid them out.
void showPagedListRows(PagedListModel* model, PagedListItems* items, std::vector<PagedListEntry> entries);
// Builds the views of the rows in reach after this frame's layout.
void syncPagedListLater(PagedListItems* items);

// Items that know their keys, as the list's entries.
template <typename Items>
std::vector<PagedListEntry> pagedListEntries(Items items) {
    std::vector<PagedListEntry> entries;
    entries.reserve(std::size_t(items.size()));
    for (auto& item : items) {
        QString key = item.key();
        entries.push_back({std::move(key), std::move(item)});
    }
    return entries;
}

// The typed face of the wiring: comparison and row builder on the page's own item type.
template <typename T>
struct PagedListSetup {
    QString objectName;
    QMargins padding;
    int headerCount = 0;
    // Whether a fresh value shows as the shown one; empty: the type's `sameAs`, else its `==`.
    std::function<bool(const T& shown, const T& fresh)> same;
    std::function<PagedListDelegate*(PagedListModel* model, QListView* list)> delegate;
    PagedListPainter painter;
    // The view of an item's row; `context` is the owner the list was assembled for.
    // Empty: the delegate paints or measures the rows.
    std::function<QWidget*(const T& item, QWidget* context)> build;
    std::function<bool()> holdViews;
    bool relayoutOnlyOnNewHeight = false;
    bool footer = true;
    int footerMinimumHeight = 1;
};

template <typename T>
PagedListModel::SameItem pagedListSameItem(std::function<bool(const T&, const T&)> same) {
    if (same) {
        return [same = std::move(same)](const std::any& a, const std::any& b) {
            return same(std::any_cast<const T&>(a), std::any_cast<const T&>(b));
        };
    }
    if constexpr (requires(const T& a, const T& b) {
                      { a.sameAs(b) } -> std::convertible_to<bool>;
                  }) {
        return [](const std::any& a, const std::any& b) {
            return std::any_cast<const T&>(a).sameAs(std::any_cast<const T&>(b));
        };
    } else if constexpr (std::equality_comparable<T>) {
        return [](const std::any& a, const std::any& b) { return std::any_cast<const T&>(a) == std::any_cast<const T&>(b); };
    } else {
        return {};
    }
}

template <typename T>
PagedListParts assemblePagedList(PagedListSetup<T> setup, QWidget* owner) {
    PagedListItems::Builder builder;
    if (setup.build) {
        builder = [build = std::move(setup.build)](QWidget* context, const std::any& item) {
            return build(std::any_cast<const T&>(item), context);
        };
    }
    return assemblePagedList(PagedListWiring{.objectName = std::move(setup.objectName),
                                             .padding = setup.padding,
                                             .headerCount = setup.headerCount,
                                             .headerViews = {},
                                             .sameItem = pagedListSameItem<T>(std::move(setup.same)),
                                             .delegate = std::move(setup.delegate),
                                             .painter = std::move(setup.painter),
                                             .itemBuilder = std::move(builder),
                                             .buildsLater = false,
                                             .holdViews = std::move(setup.holdViews),
                                             .relayoutOnlyOnNewHeight = setup.relayoutOnlyOnNewHeight,
                                             .footer = setup.footer,
                                             .footerMinimumHeight = setup.footerMinimumHeight},
                             owner);
}

}  // namespace verdane
