/*
 * Shows the inspirations list with its refresh and new-note buttons, and connects it to the
 * controller that owns the list's state. User actions go to the controller; its state changes come
 * back through the listener into render(), which turns the state into rows and updates the
 * buttons. Cards are painted by the delegate, while buildItem() makes widgets for the remaining
 * rows. Scrolling, the refresh provider and the application becoming active also prompt the
 * controller. The constructor must create the list and buttons before the first render(), and
 * starts the controller last.
 */
#include "features/inspirations/presentation/pages/inspirations_page.h"

#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/inspirations/application/inspiration_locations.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/application/inspirations_list_controller.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/pages/inspiration_list_delegate.h"
#include "features/inspirations/presentation/pages/inspiration_list_items.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

InspirationsPage::InspirationsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      controller_(std::make_shared<InspirationsListController>(container)) {
    setObjectName(QStringLiteral("inspirations-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const PagedListParts parts = assemblePagedList<InspirationListItem>(
        {.objectName = QStringLiteral("inspirations-list"),
         .padding = QMargins(16, 12, 16, 0),
         .delegate =
             [this](PagedListModel* model, QListView* list) {
                 delegate_ = new InspirationListDelegate(
                     model, list,
                     {.open = [this](const InspirationListItem& item) { openCard(item); },
                      .pin = [this](const InspirationListItem& item) {
                          tasks_.start(controller_->togglePin(item.data.json()));
                      }});
                 return delegate_;
             },
         .build = [this](const InspirationListItem& item, QWidget*) -> QWidget* {
             // A null widget marks a row the delegate paints. This test and the delegate must
             // agree, or a row would come out blank: buildItem() adds no content for card kinds.
             return InspirationListDelegate::paintsItem(item) ? nullptr : buildItem(item);
         }},
        this);
    list_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    // The room below the records, where the floating buttons stand.
    parts.footer->setObjectName(QStringLiteral("inspirations-footer"));
    parts.footer->setFixedHeight(84);
    layout->addWidget(list_, 1);
    auto* foot = new QHBoxLayout;
    updates_ = new QPushButton;
    updates_->setObjectName(QStringLiteral("inspiration-updates"));
    updates_->hide();
    // Scrolls up first, so that atTop() already holds when the controller is asked to refresh.
    // Clearing refreshFailed puts the button's text back from "try again" to "updates available".
    connect(updates_, &QPushButton::clicked, this, [this] {
        list_->verticalScrollBar()->setValue(0);
        controller_->update([](InspirationsListState& state) { state.refreshFailed = false; });
        controller_->refreshAtTop();
    });
    foot->addStretch();
    foot->addWidget(updates_);
    add_ = new QPushButton(inspirationIcon(this, "edit_note", 20), QString());
    add_->setObjectName(QStringLiteral("inspiration-new"));
    connect(add_, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    foot->addStretch();
    foot->addWidget(add_);
    foot->setContentsMargins(16, 8, 16, 12);
    layout->addLayout(foot);

    // The controller knows nothing of widgets; it learns the scroll position through this
    // callback, which reads the list and so must not be called after the page is gone.
    controller_->setAtTop([this] { return atTop(); });
    controller_->listen(this, [this](const InspirationsListState&) { render(); });
    // Moving the list gives the controller a chance to refresh, so updates held back while the
    // user was further down can be applied on return to the top.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { controller_->refreshAtTop(); });
    refresh_ = container_.listen(inspirationRefreshProvider, [this] { controller_->remoteChange(); });
    search_ = container_.listen(inspirationSearchRequestProvider, [this] { tasks_.start(showFilters()); });
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Coming back to the foreground is handled like a reported remote change, since the
            // records may have changed in the meantime.
            if (state == Qt::ApplicationActive) {
                controller_->remoteChange();
            }
        });
    }
    container_.read(inspirationRefreshProvider);
    container_.read(inspirationSearchRequestProvider);
    render();
    controller_->start();
}

// Runs before the members and child widgets are destroyed. The controller is shared and holds
// callbacks that capture this page, so dropping the page's pointer alone would not be enough to
// end their use.
InspirationsPage::~InspirationsPage() { controller_->dispose(); }

bool InspirationsPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The texts follow the window's language, which the page learns once it is placed in it: the
    // rows are made again, since a row whose entry did not change keeps its view.
    if (event->type() == QEvent::LocaleChange) {
        model_->truncate(0);
        // Also renews the texts of the two buttons below the list, which emptying the model does
        // not touch.
        render();
    }
    return handled;
}

QAbstractScrollArea* InspirationsPage::scrollArea() const { return list_; }

// Allows one step of slack: the values 0 and 1 count as the top, 2 does not.
bool InspirationsPage::atTop() const { return list_->verticalScrollBar()->value() <= 1; }

// Brings the page in line with the controller's current state and can be repeated at will. Rows go
// through the model, which compares them with those in items_; the buttons are simply set again.
void InspirationsPage::render() {
    const InspirationsListState& state = controller_->state();
    showPagedListRows(model_, items_, pagedListEntries(inspirationListItems(state)));
    // Set here and not in the constructor, so that the label follows a change of language.
    add_->setText(inspirationText(this, QStringLiteral("newIdea")));
    updates_->setVisible(state.hasUpdates);
    updates_->setEnabled(!state.loading);
    updates_->setText(
        state.refreshFailed
            ? appInlineText(this, "刷新未完成，点击重试", "重新整理未完成，點擊重試", "Could not refresh · Try again")
            : appInlineText(this, "有更新，点击刷新", "有更新，點擊重新整理", "Updates available · Refresh"));
}

// Builds the widget of one row that is not a card. The callbacks keep no reference to `item`; they
// capture the page and at most one flag, because the item may be replaced while the widget lives.
QWidget* InspirationsPage::buildItem(const InspirationListItem& item) {
    using Kind = InspirationListItem::Kind;
    // Every row but the heading keeps 12 pixels below it, as the cards' column did. Made inside
    // the page, so that its texts and dates take the page's language.
    auto* row = new QWidget(this);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, item.kind == Kind::heading ? 0 : 12);
    column->setSpacing(0);
    switch (item.kind) {
        case Kind::error:
            column->addWidget(new OperationErrorPanel(item.error, [this] { tasks_.start(controller_->load()); }));
            break;
        case Kind::pinnedToggle: {
            auto* toggle =
                new QPushButton(inspirationText(this, QStringLiteral("pinnedIdeas"), {QString::number(item.total)}));
            toggle->setObjectName(QStringLiteral("inspiration-pinned-toggle"));
            toggle->setFlat(true);
            toggle->setToolTip(inspirationText(
                this, item.flag ? QStringLiteral("expandPinnedIdeas") : QStringLiteral("collapsePinnedIdeas")));
            connect(toggle, &QPushButton::clicked, this, [this] { tasks_.start(controller_->toggleFold()); });
            column->addWidget(toggle);
            break;
        }
        case Kind::morePinned:
        case Kind::loadMore: {
            const bool pinned = item.kind == Kind::morePinned;
            auto* more =
                new QPushButton(inspirationText(this, pinned ? QStringLiteral("morePinnedIdeas") : QStringLiteral("loadMore")));
            more->setObjectName(pinned ? QStringLiteral("inspiration-more-pinned")
                                       : QStringLiteral("inspiration-load-more"));
            // The flag is fixed when the row is built. When loading starts or ends, the item's
            // busy value differs, sameAs() fails and a new row brings the button's new state.
            more->setEnabled(!item.busy);
            // One button serves both sections: the captured flag picks the pinned records or the
            // next part of the main list. The retry in the error row calls load() without the
            // argument.
            connect(more, &QPushButton::clicked, this,
                    [this, pinned] { tasks_.start((pinned ? controller_->morePinned() : controller_->load(true))); });
            column->addWidget(more);
            break;
        }
        case Kind::heading: {
            auto* heading = new QLabel(
                inspirationText(this, item.flag ? QStringLiteral("matchingIdeas") : QStringLiteral("savedIdeas")));
            heading->setObjectName(QStringLiteral("inspiration-list-heading"));
            setAppTextStyle(heading, AppTextStyle::titleSmall);
            column->addWidget(heading);
            // Stands in for the bottom margin that the heading's row leaves at 0, so its gap
            // matches the other rows.
            column->addSpacing(12);
            break;
        }
        case Kind::pinned:
        case Kind::record:
        case Kind::draft:
            break;  // painted by the delegate
        case Kind::empty: {
            column->addSpacing(48);
            auto* icon = new QLabel;
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(inspirationIcon(this, item.flag ? "search" : "lightbulb", 44).pixmap(44, 44));
            column->addWidget(icon);
            auto* empty = new QLabel(
                inspirationText(this, item.flag ? QStringLiteral("noMatchingIdeas") : QStringLiteral("emptyIdeas")));
            empty->setObjectName(QStringLiteral("inspiration-empty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setWordWrap(true);
            column->addWidget(empty);
            break;
        }
    }
    return row;
}

// Drafts are found by their local id and open in the editor. Pinned and plain records are found by
// their record id and open as a page of their own.
void InspirationsPage::openCard(const InspirationListItem& item) {
    if (item.kind == InspirationListItem::Kind::draft) {
        edit(item.data.localId());
    } else {
        openRecord(item.data.recordId());
    }
}

void InspirationsPage::openRecord(const QString& id) {
    // Outside a router view there is nowhere to go, and the click does nothing.
    if (RouterView* view = RouterView::of(this)) {
        view->router().push(inspirationLocation(id));
    }
}

// Opens the editor on a draft, or on a new note when `localId` is empty. The list is loaded again
// once the editor is done, whatever came of it, as drafts may have changed.
void InspirationsPage::edit(std::optional<QString> localId) {
    const auto self = QPointer<InspirationsPage>(this);
    showInspirationEditor(this, container_, localId, std::nullopt).then([self] {
        // The page can be closed while the editor is open, so the callback holds a QPointer, which
        // turns null when the page is destroyed.
        if (self) {
            self->tasks_.start(self->controller_->load());
        }
    });
}

QCoro::Task<> InspirationsPage::showFilters() {
    // Search requests raised while the dialog is open are ignored, so a second dialog cannot stack
    // on the first. The flag is set before the first wait.
    if (filterOpen_) {
        co_return;
    }
    filterOpen_ = true;
    const auto self = guardOf(this);
    // A copy, so the filters and tags given to the dialog stay fixed while the controller's state
    // moves on.
    const InspirationsListState state = controller_->state();
    auto asking = showInspirationFilterDialog(this, container_, state.filters, state.tags);
    const std::optional<InspirationFilters> chosen = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    filterOpen_ = false;
    // Chosen filters are applied by the controller. A cancelled dialog keeps the old filters but
    // still loads the list again.
    if (chosen) {
        controller_->applyFilters(*chosen);
    } else {
        tasks_.start(controller_->load());
    }
}

// The button has no link to the page: a click raises a counter in the container, and the page
// listening to that counter opens its filter dialog. `container` is captured by reference and must
// outlive the button.
InspirationSearchButton::InspirationSearchButton(ProviderContainer& container, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("inspiration-open-filters"));
    setIcon(inspirationIcon(this, "search", 24));
    setIconSize(QSize(24, 24));
    setToolTip(inspirationText(this, QStringLiteral("searchFilters")));
    // The button shows only an icon, so assistive technology gets the tool tip as its name; the
    // tool tip must be set first.
    setAccessibleName(toolTip());
    connect(this, &QToolButton::clicked, this,
            [&container] { raiseInspirationCounter(container, inspirationSearchRequestProvider); });
}

}  // namespace verdane
