/*
 * Creates the view, model, delegate and optional item-view builder of a paged list, connects them,
 * and puts widgets into the header and footer rows. The model is set on the view before widgets
 * are placed, because each widget is attached through an index of that model. Later content goes
 * through the model first, and a zero-delay timer then asks the item views to sync. The callbacks
 * hold these objects through QPointer, so a call that comes after one of them is destroyed does
 * nothing.
 */
#include "core/widgets/paged_list/paged_list_assembly.h"

#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace verdane {
namespace {

// What a header (`row` >= 0) or the footer (`row` < 0) runs when its widget's size hint changed.
std::function<void()> rowResized(const PagedListParts& parts, int row, bool onlyOnNewHeight) {
    // The index is made anew at each call, so the footer is found at whatever row the model gives
    // it at that moment.
    const auto index = [model = QPointer<PagedListModel>(parts.model), row] {
        return model ? model->index(row < 0 ? model->footerRow() : row) : QModelIndex();
    };
    if (!onlyOnNewHeight) {
        return [delegate = QPointer<PagedListDelegate>(parts.delegate), index] {
            const QModelIndex at = index();
            if (delegate && at.isValid()) {
                delegate->rowWidgetResized(at);
            }
        };
    }
    // The last size starts at (-1, -1), so the first report of a shown widget passes. After (400,
    // 48) another report of (400, 48) is dropped, while (500, 48) passes because the width
    // differs. The pair is shared because copies of a std::function must see the same last size.
    return [delegate = QPointer<PagedListDelegate>(parts.delegate), view = QPointer<PagedListView>(parts.view), index,
            laidOut = std::make_shared<std::pair<int, int>>(-1, -1)] {
        const QModelIndex at = index();
        if (!delegate || !view || !at.isValid()) {
            return;
        }
        if (const QWidget* shown = view->indexWidget(at)) {
            const int width = view->viewport()->width();
            const int height = shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
            if (*laidOut == std::pair(width, height)) {
                return;
            }
            *laidOut = {width, height};
        }
        delegate->rowWidgetResized(at);
    };
}

}  // namespace

PagedListParts assemblePagedList(PagedListWiring wiring, QWidget* owner) {
    PagedListParts parts;
    parts.view = new PagedListView(wiring.padding);
    parts.view->setObjectName(wiring.objectName);
    if (!wiring.headerViews.isEmpty()) {
        wiring.headerCount = int(wiring.headerViews.size());
    }
    parts.model = new PagedListModel(wiring.headerCount, std::move(wiring.sameItem), owner);
    parts.view->setModel(parts.model);
    parts.delegate = wiring.delegate ? wiring.delegate(parts.model, parts.view)
                                     : new PagedListDelegate(parts.model, parts.view);
    parts.view->setItemDelegate(parts.delegate);
    if (wiring.painter) {
        parts.delegate->setPainter(std::move(wiring.painter));
    }
    if (wiring.itemBuilder || wiring.buildsLater) {
        parts.items = new PagedListItems(parts.view, parts.model, parts.delegate, owner, std::move(wiring.itemBuilder));
    }
    if (parts.items) {
        parts.view->changed = [items = QPointer<PagedListItems>(parts.items), hold = std::move(wiring.holdViews)] {
            if (items && !(hold && hold())) {
                items->sync();
            }
        };
    }
    for (int row = 0; row < wiring.headerViews.size(); ++row) {
        parts.view->setIndexWidget(parts.model->index(row), wiring.headerViews[row]);
    }
    // The emptiness check matters: with given header views, `headerCount` equals their number, and
    // this loop would replace each of them with a new row.
    for (int row = 0; row < wiring.headerCount && wiring.headerViews.isEmpty(); ++row) {
        auto* header = new PagedListRow(rowResized(parts, row, wiring.relayoutOnlyOnNewHeight));
        parts.view->setIndexWidget(parts.model->index(row), header);
        parts.headers.append(header);
    }
    // Without a footer widget, the plain delegate's sizeHint gives the footer row height 0.
    if (!wiring.footer) {
        return parts;
    }
    parts.footer = new PagedListRow(rowResized(parts, -1, wiring.relayoutOnlyOnNewHeight));
    if (wiring.footerMinimumHeight > 0) {
        parts.footer->setMinimumHeight(wiring.footerMinimumHeight);
    }
    parts.view->setIndexWidget(parts.model->index(parts.model->footerRow()), parts.footer);
    return parts;
}

void showPagedListRows(PagedListModel* model, PagedListItems* items, std::vector<PagedListEntry> entries) {
    model->replaceFrom(0, std::move(entries));
    syncPagedListLater(items);
}

void syncPagedListLater(PagedListItems* items) {
    // Lists whose rows are painted may have no item views, so showPagedListRows can pass null
    // here.
    if (!items) {
        return;
    }
    QTimer::singleShot(0, items, [items = QPointer<PagedListItems>(items)] {
        if (items) {
            items->sync();
        }
    });
}

}  // namespace verdane
