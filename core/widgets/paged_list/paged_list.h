#pragma once
// A long server-side list of one item type, loaded page after page while the
// user scrolls. With a cache namespace and a signed-in user every page is read
// cache-first through the page read cache: the stored copy of a page shows at
// once and the fresh read replaces it. Items keep their identity (`itemKey`)
// across reloads, and when the owner signals a new revision the first page is
// refreshed as soon as the list is at the top, with a banner until then.
//
// Item rows come one of two ways:
// - Painted (`itemPainter`), for long lists: no widget per row. The painter
//   gives a row's height at a width and paints it from the item; the list
//   keeps each height per key and width, so `height` runs again only after
//   the item, the width, the font or the row's look (`itemLookChanged`)
//   changed. A click released on the row it was pressed on, or Enter/Space on
//   the keyboard's current row, calls `activate`; a row's painted controls
//   (`targets`, a menu button say) take their own clicks (`activateTarget`)
//   and show their tool tips; `accessibleText` says what assistive technology
//   reads a row as (its key when absent). Take colours from
//   `AppTheme::of(row.list)` and fonts from `appTextFont(row.list, ...)` or
//   `row.list->font()`, so the rows follow the theme and the text scale.
// - Widgets (`itemBuilder`), for rows that hold real controls: built only for
//   the rows in or near the viewport; a reload rebuilds the view of an item
//   whose value changed (by `operator==` where the item type has one, else
//   every reloaded item).
//
//   AppPagedList<Entry>::Params params;
//   params.query = Json{{"kind", "all"}};
//   params.cacheNamespace = "balance-ledger";
//   params.loadPage = [api](int page) { return loadLedgerPage(api, page); };
//   params.itemKey = [](const Entry& e) { return e.id; };
//   params.itemPainter = {
//       .height = [](const Entry& e, int width, const QWidget* list) { return 56; },
//       .paint = [](QPainter& p, const Entry& e, const PagedListRowState& row) {
//           p.setPen(AppTheme::of(row.list)->scheme.onSurface);
//           p.drawText(row.rect.adjusted(16, 0, -16, 0), Qt::AlignVCenter, e.title);
//       },
//       .activate = [this](const Entry& e, std::optional<QPoint>) { open(e); },
//       .accessibleText = [](const Entry& e, const QWidget* list) { return e.title; }};
//   // or, with a widget a row: params.itemBuilder = [](QWidget* list, const Entry& e) { return new EntryRow(e); };
//   auto* list = new AppPagedList<Entry>(std::move(params));
#include "core/di/guard.h"
#include "core/json/json.h"
#include "core/platform/owned_tasks.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_painter.h"
#include "core/widgets/paged_list/paged_list_row.h"

#include <QCoroTask>
#include <QMargins>
#include <QWidget>

#include <any>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QListView;
class QPushButton;

namespace verdane {

class PageReadCache;

template <typename T>
struct AppListPage {
    QList<T> items;
    bool isLast = false;  // no page follows this one
};

// One page with its items erased and keyed.
struct PagedListPage {
    std::vector<PagedListEntry> entries;
    bool isLast = false;
};

// The list's configuration with the item type erased.
struct PagedListConfig {
    Json query = nullptr;
    std::optional<QString> cacheNamespace;
    std::function<QString(int page)> legacySnapshotKey;
    Json revision = nullptr;
    std::function<QCoro::Task<PagedListPage>(int page)> loadPage;
    PagedListItems::Builder itemBuilder;
    PagedListPainter itemPainter;  // when set, item rows are painted and `itemBuilder` is not used
    PagedListModel::SameItem sameItem;  // only at construction
    std::function<QWidget*()> emptyView;
    QList<QWidget*> headers;  // taken over by the list; only at construction
    std::function<QCoro::Task<>()> onRefresh;
    QMargins padding{16, 12, 16, 36};
};

class AppPullToRefresh;
class PagedListDelegate;

class AppPagedListState : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadAheadPixels = 320;
    static constexpr std::chrono::seconds readLimit{20};

    explicit AppPagedListState(PagedListConfig config, QWidget* parent = nullptr);
    ~AppPagedListState() override;

    // Pull-to-refresh: refreshes the first page (and runs `onRefresh` beside
    // it); does nothing while a page load or head refresh runs.
    QCoro::Task<> refresh();

    // The owner's new configuration: another query resets the list, another
    // revision for the same query asks for a head refresh. Everything but the
    // headers replaces the old configuration; a new item builder makes the
    // views of rows built from then on.
    void setConfig(PagedListConfig config);

    QListView* listView() const { return list_; }
    PagedListModel* model() const { return model_; }
    const std::any& itemAt(int position) const { return model_->entries()[position].item; }
    // The built view of the item at `position`, or null while its row is out of reach (always, when painted).
    QWidget* itemWidget(int position) const { return items_->viewAt(model_->itemRow(position)); }
    // The owner's state a painted row is drawn from changed (not its item): the row is sized and painted again.
    void itemLookChanged(int position);
    // Where the item at `position` is in the list view's viewport (empty while it is not laid out).
    QRect itemRect(int position) const;
    int builtItemCount() const { return items_->builtCount(); }
    bool loading() const { return loading_; }
    bool complete() const { return complete_; }
    bool updateAvailable() const { return updateAvailable_; }
    bool refreshingHead() const { return refreshingHead_; }
    bool headRefreshFailed() const { return headRefreshFailed_; }
    const std::exception_ptr& error() const { return error_; }
    int nextPage() const { return nextPage_; }
    QPushButton* banner() const { return banner_; }
    AppPullToRefresh* pullToRefresh() const { return pull_; }
    QWidget* footer() const { return footer_; }
    // Ends at destruction and at each reset (a new query), so older reads see they are stale.
    const Liveness& liveness() const { return liveness_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> load(bool retry = false);
    QCoro::Task<PagedListPage> readFresh(int page);
    QString cacheKey(int page) const;
    std::shared_ptr<PageReadCache> cache() const;
    void maybeLoad();
    bool atTop() const;
    QCoro::Task<> refreshHead();
    void reset();
    void scheduleAfterFrame(std::function<void()> step);
    void rebuild();
    void placeBanner();

    PagedListConfig config_;
    QListView* list_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListDelegate* delegate_ = nullptr;
    PagedListItems* items_ = nullptr;
    AppPullToRefresh* pull_ = nullptr;
    PagedListRow* footer_ = nullptr;
    QPushButton* banner_ = nullptr;

    bool loading_ = false;
    bool complete_ = false;
    bool updateAvailable_ = false;
    bool refreshingHead_ = false;
    bool headRefreshFailed_ = false;
    int revisionCount_ = 0;
    std::exception_ptr error_;
    int nextPage_ = 1;
    std::optional<int> pageStart_;
    enum class FooterKind { none, placeholder, blank, gap, empty, error } footerKind_ = FooterKind::none;
    // Renewed by every reset: reads started before it drop their results.
    Liveness liveness_;
    OwnedTasks tasks_;
};

// The typed face of the list: the owner's loader, keys and item builder work
// on its own item type.
template <typename T>
class AppPagedList : public AppPagedListState {
public:
    struct Params {
        Json query = nullptr;
        std::optional<QString> cacheNamespace;
        std::function<QString(int page)> legacySnapshotKey;
        Json revision = nullptr;
        std::function<QCoro::Task<AppListPage<T>>(int page)> loadPage;
        std::function<QString(const T&)> itemKey;
        std::function<QWidget*(QWidget* context, const T& item)> itemBuilder;
        struct ItemPainter {
            std::function<int(const T& item, int width, const QWidget* list)> height;
            std::function<void(QPainter& painter, const T& item, const PagedListRowState& row)> paint;
            std::function<void(const T& item, std::optional<QPoint> at)> activate;  // may be empty
            // May be empty: rows without painted controls.
            std::function<QList<PagedListRowTarget>(const T& item, const QRect& row, const QWidget* list)> targets;
            std::function<void(const T& item, const PagedListRowTarget& target)> activateTarget;
            // May be empty: a row is read as its key.
            std::function<QString(const T& item, const QWidget* list)> accessibleText;
        };
        ItemPainter itemPainter;  // with `height` and `paint`: painted rows instead of `itemBuilder`'s widgets
        std::function<QWidget*()> emptyView;
        QList<QWidget*> headers;
        std::function<QCoro::Task<>()> onRefresh;
        QMargins padding{16, 12, 16, 36};
    };

    explicit AppPagedList(Params params, QWidget* parent = nullptr)
        : AppPagedListState(erase(std::move(params)), parent) {}
    void setParams(Params params) { setConfig(erase(std::move(params))); }
    const T& item(int position) const { return std::any_cast<const T&>(itemAt(position)); }

private:
    static QCoro::Task<PagedListPage> erasedPage(QCoro::Task<AppListPage<T>> loading,
                                                 std::function<QString(const T&)> key) {
        AppListPage<T> page = co_await std::move(loading);
        PagedListPage erased{.entries = {}, .isLast = page.isLast};
        erased.entries.reserve(page.items.size());
        for (T& item : page.items) {
            QString itemKey = key(item);
            erased.entries.push_back({std::move(itemKey), std::any(std::move(item))});
        }
        co_return erased;
    }

    static PagedListPainter erase(typename Params::ItemPainter p) {
        PagedListPainter erased;
        erased.height = [height = std::move(p.height)](const std::any& item, int width, const QWidget* list) {
            return height(std::any_cast<const T&>(item), width, list);
        };
        erased.paint = [paint = std::move(p.paint)](QPainter& painter, const std::any& item,
                                                    const PagedListRowState& row) {
            paint(painter, std::any_cast<const T&>(item), row);
        };
        if (p.activate) {
            erased.activate = [activate = std::move(p.activate)](const std::any& item, std::optional<QPoint> at) {
                activate(std::any_cast<const T&>(item), at);
            };
        }
        if (p.targets) {
            erased.targets = [targets = std::move(p.targets)](const std::any& item, const QRect& row,
                                                               const QWidget* list) {
                return targets(std::any_cast<const T&>(item), row, list);
            };
        }
        if (p.activateTarget) {
            erased.activateTarget = [activate = std::move(p.activateTarget)](const std::any& item,
                                                                             const PagedListRowTarget& target) {
                activate(std::any_cast<const T&>(item), target);
            };
        }
        if (p.accessibleText) {
            erased.accessibleText = [text = std::move(p.accessibleText)](const std::any& item, const QWidget* list) {
                return text(std::any_cast<const T&>(item), list);
            };
        }
        return erased;
    }

    static PagedListConfig erase(Params p) {
        PagedListConfig c;
        c.query = std::move(p.query);
        c.cacheNamespace = std::move(p.cacheNamespace);
        c.legacySnapshotKey = std::move(p.legacySnapshotKey);
        c.revision = std::move(p.revision);
        c.loadPage = [load = std::move(p.loadPage), key = std::move(p.itemKey)](int page) {
            return erasedPage(load(page), key);
        };
        if (p.itemPainter.height && p.itemPainter.paint) {
            c.itemPainter = erase(std::move(p.itemPainter));
        } else {
            c.itemBuilder = [build = std::move(p.itemBuilder)](QWidget* context, const std::any& item) -> QWidget* {
                return build ? build(context, std::any_cast<const T&>(item)) : nullptr;
            };
        }
        if constexpr (std::equality_comparable<T>) {
            c.sameItem = [](const std::any& a, const std::any& b) {
                return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
            };
        }
        c.emptyView = std::move(p.emptyView);
        c.headers = std::move(p.headers);
        c.onRefresh = std::move(p.onRefresh);
        c.padding = p.padding;
        return c;
    }
};

}  // namespace verdane
