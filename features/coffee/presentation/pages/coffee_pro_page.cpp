/*
 * Lets the user pick actions from a search, shows a quote for the picked ones and starts a
 * generation with them. filter() asks for criteria and calls load(), which replaces actions_ and
 * settles selected_; ids() then derives the ordered selection that goes to the quote and to
 * startCoffee(). render() refreshes the controls around the list, renderList() the rows, and
 * syncSelection() the ticks of rows already built. The page belongs to the account it was opened
 * under and shows just a notice while another one is current. Overlapping loads are told apart by
 * generation_.
 */
#include "features/coffee/presentation/pages/coffee_pro_page.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/presentation/coffee_start.h"
#include "features/coffee/presentation/pages/coffee_pro_list_items.h"
#include "features/coffee/presentation/widgets/coffee_generate_button.h"
#include "features/coffee/presentation/widgets/coffee_icons.h"
#include "features/verdane/presentation/widgets/action_card.h"
#include "features/verdane/presentation/widgets/action_detail_dialog.h"
#include "features/verdane/presentation/widgets/search_action_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {

// Fixes user_ for the life of the page. No search starts here: the list begins with its empty
// item, and the first load comes from showEvent() or from a caller of load() or filter().
CoffeeProPage::CoffeeProPage(ProviderContainer& container, QWidget* parent, bool askFirst)
    : QWidget(parent),
      container_(container),
      user_(*container.read(currentUserIdProvider)),
      quote_(makeCoffeeQuoteController(container, this)),
      askFirst_(askFirst) {
    setObjectName(QStringLiteral("coffee-pro-page"));
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    tune_ = new QToolButton;
    tune_->setObjectName(QStringLiteral("coffee-pro-filter"));
    tune_->setAutoRaise(true);
    tune_->setToolTip(featureText(texts, QStringLiteral("搜索与筛选")));
    tune_->setAccessibleName(tune_->toolTip());
    tune_->setIconSize(QSize(24, 24));
    connect(tune_, &QToolButton::clicked, this, [this] { tasks_.start(filter()); });
    page->addWidget(new AppRefreshAppBar({.title = featureText(texts, QStringLiteral("zavoPro")),
                                          .refresh = [this] { return load(true); },
                                          .actions = {tune_}}));

    accountChanged_ = new QLabel(featureText(texts, QStringLiteral("账号已切换，请重新打开")));
    accountChanged_->setObjectName(QStringLiteral("coffee-account-changed"));
    accountChanged_->setAlignment(Qt::AlignCenter);
    page->addWidget(accountChanged_, 1);

    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    all_ = new QCheckBox;
    all_->setObjectName(QStringLiteral("coffee-pro-select-all"));
    all_->setMinimumSize(24, 24);
    // clicked comes from the user and not from setChecked(), so render() can update this box
    // without starting selectAll() again.
    connect(all_, &QCheckBox::clicked, this, [this](bool checked) { selectAll(checked); });
    head->addWidget(all_);
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("coffee-pro-count"));
    head->addWidget(count_, 1);
    sync_ = new QPushButton(featureText(texts, QStringLiteral("同步历史")));
    sync_->setObjectName(QStringLiteral("coffee-pro-sync"));
    sync_->setFlat(true);
    connect(sync_, &QPushButton::clicked, this, [this] { tasks_.start(load(true)); });
    head->addWidget(sync_);
    column->addLayout(head);
    limit_ = new QLabel(featureText(texts, QStringLiteral("最多选择 500 条，请继续筛选或调整选择")));
    limit_->setObjectName(QStringLiteral("coffee-pro-limit"));
    limit_->setWordWrap(true);
    column->addWidget(limit_);
    errorLine_ = new QLabel;
    errorLine_->setObjectName(QStringLiteral("coffee-pro-error"));
    errorLine_->setWordWrap(true);
    column->addWidget(errorLine_);

    const PagedListParts parts = assemblePagedList<CoffeeProListItem>(
        {.objectName = QStringLiteral("coffee-pro-list"),
         .build = [this](const CoffeeProListItem& item, QWidget*) { return buildItem(item); }},
        this);
    list_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    column->addWidget(list_, 1);

    generate_ = new CoffeeGenerateButton(quote_, QString(), [this] { tasks_.start(start()); });
    column->addWidget(generate_);
    page->addWidget(new AdaptiveContentFrame(body_, 850), 1);

    // Connected once all widgets exist, because render() uses them without null checks.
    connect(quote_, &CoffeeQuoteController::changed, this, &CoffeeProPage::render);
    userWatch_ = container_.listen(currentUserIdProvider, [this] { render(); });
    renderList();
    render();
}

void CoffeeProPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reads and clears the flag in one step, so hiding and showing the page again does not bring
    // the dialog back.
    if (!std::exchange(askFirst_, false)) {
        return;
    }
    // The dialog shows the page behind it as it looks when it opens: only once
    // the app bar has its back and refresh buttons and the layouts have settled.
    QTimer::singleShot(0, this, [this] {
        // A null receiver delivers the pending layout requests of all widgets, not just this
        // page's. With the page as the timer's context, the callback is dropped if the page is
        // destroyed first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        tasks_.start(filter());
    });
}

// Runs before the members and child widgets are destroyed, so the quote is disposed while the
// page's widgets still exist.
CoffeeProPage::~CoffeeProPage() { quote_->dispose(); }

// isHidden() looks at the widget's own state, so the answer is right even before the page is on
// screen; isVisible() would then be false. showsLimitLine() does the same.
bool CoffeeProPage::showsAccountChanged() const { return !accountChanged_->isHidden(); }
QString CoffeeProPage::countText() const { return count_->text(); }
bool CoffeeProPage::showsLimitLine() const { return !limit_->isHidden(); }

// selected_ is an unordered set, so the order comes from walking actions_. Ids that are selected
// but not loaded are left out.
QStringList CoffeeProPage::ids() const {
    QStringList ids;
    for (const domain::ActionEntity& action : actions_) {
        if (selected_.contains(action.id)) {
            ids.append(action.id);
        }
    }
    return ids;
}

QCoro::Task<> CoffeeProPage::filter() {
    const auto self = guardOf(this);
    auto asking = showSearchActionDialog(this, container_);
    const std::optional<domain::ActionSearchFilters> chosen = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    // A dismissed dialog leaves the filters as they were, and the load below still runs. That is
    // how a page whose first dialog was cancelled gets its list.
    if (chosen) {
        filters_ = *chosen;
    }
    auto loading = load();
    co_await std::move(loading);
}

// Searches with filters_ and replaces the list. By default everything found is selected;
// keepSelection carries the user's ticks over instead.
QCoro::Task<> CoffeeProPage::load(bool download, bool keepSelection) {
    const auto self = guardOf(this);
    const int token = ++generation_;
    loading_ = true;
    error_.clear();
    // Empties the quoted selection while the search runs, since the actions it was made for are
    // about to be replaced.
    quote_->select(QStringList{});
    render();
    try {
        auto searching = searchCoffeeActions(container_, filters_, download);
        QList<domain::ActionEntity> found = co_await std::move(searching);
        // Drops the answer if the page is gone, the account has changed or a newer load has
        // started. self must come first, as the other tests use members.
        if (!self || *container_.read(currentUserIdProvider) != user_ || token != generation_) {
            co_return;
        }
        actions_ = std::move(found);
        QSet<QString> present;
        for (const domain::ActionEntity& action : actions_) {
            present.insert(action.id);
        }
        // With a and b selected and b and c found, keeping gives b, while a fresh selection gives
        // b and c. Newly found actions are thus not ticked when keeping.
        if (keepSelection) {
            selected_.intersect(present);
        } else {
            selected_ = present;
        }
        // Follows the change of selected_, because buildItem() takes a new row's tick from it.
        renderList();
        quote_->select(ids());
    } catch (const std::exception& failure) {
        // The previous actions and selection stay in place, with the message shown above the list.
        // A failure of a superseded load is not shown.
        if (self && token == generation_) {
            error_ = featureError(AppLocalizations::of(this), failure);
        }
    }
    // A newer load has set loading_ for itself, so an older one must not clear it.
    if (self && token == generation_) {
        loading_ = false;
        render();
    }
}

// Serves both the row boxes and outside callers, hence syncSelection(): a call from code has no
// click that would have changed the box.
void CoffeeProPage::select(const QString& id, bool selected) {
    if (selected) {
        selected_.insert(id);
    } else {
        selected_.remove(id);
    }
    syncSelection();
    render();
    quote_->select(ids());
}

void CoffeeProPage::selectAll(bool selected) {
    // Starts from an empty set, so ids that are no longer loaded do not linger after "select all".
    selected_.clear();
    if (selected) {
        for (const domain::ActionEntity& action : actions_) {
            selected_.insert(action.id);
        }
    }
    syncSelection();
    render();
    quote_->select(ids());
}

void CoffeeProPage::render() {
    // Compared afresh on each call, so the page comes back if the original account becomes current
    // again.
    const bool changedAccount = *container_.read(currentUserIdProvider) != user_;
    accountChanged_->setVisible(changedAccount);
    body_->parentWidget()->setVisible(!changedAccount);
    tune_->setVisible(!changedAccount);
    // The controls below are hidden now, so their contents are left as they are.
    if (changedAccount) {
        return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    const int chosen = int(ids().size());
    tune_->setEnabled(!loading_ && !starting_);
    tune_->setIcon(verdaneGlyphIcon(coffee_icons::tune, AppTheme::of(this)->scheme.onSurface, 24));
    // An empty list counts as not fully selected, although zero of zero would match. With three
    // actions the box is checked at three chosen and clear at two.
    all_->setChecked(!actions_.isEmpty() && chosen == actions_.size());
    all_->setEnabled(!loading_ && !starting_);
    count_->setText(featureMessage(texts, QStringLiteral("共 {p0} 条 · 已选 {p1} 条"), {int(actions_.size()), chosen}));
    sync_->setEnabled(!loading_ && !starting_);
    // Exactly 500 is within the limit; the line appears from 501.
    limit_->setVisible(chosen > 500);
    errorLine_->setText(error_);
    errorLine_->setVisible(!error_.isEmpty());
    generate_->setLabel(featureMessage(texts, QStringLiteral("确认 {p0} 条"), {chosen}));
    generate_->setBusy(loading_ || starting_);
    // Covers rows that already have a view; buildItem() applies the same rule to rows built later.
    for (QCheckBox* box : list_->findChildren<QCheckBox*>(QStringLiteral("coffee-pro-row-check"))) {
        box->setEnabled(!starting_);
    }
}

void CoffeeProPage::renderList() {
    showPagedListRows(model_, items_, pagedListEntries(coffeeProListItems(actions_)));
}

QWidget* CoffeeProPage::buildItem(const CoffeeProListItem& item) {
    if (item.kind == CoffeeProListItem::Kind::empty) {
        auto* empty = new QLabel(featureText(AppLocalizations::of(this), QStringLiteral("没有符合条件的行为，试试调整筛选。")));
        empty->setObjectName(QStringLiteral("coffee-pro-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 48, 0, 16);
        return empty;
    }
    const domain::ActionEntity& action = item.action;
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("coffee-pro-row-check"));
    box->setMinimumSize(24, 24);
    // syncSelection() uses this property to tell which action a box stands for.
    box->setProperty("actionId", action.id);
    box->setChecked(selected_.contains(action.id));
    box->setEnabled(!starting_);
    // The handlers keep their own copies, because the item reference does not last until a click.
    const QString id = action.id;
    connect(box, &QCheckBox::clicked, this, [this, id](bool checked) { select(id, checked); });
    line->addWidget(box, 0, Qt::AlignTop);
    line->addWidget(new ActionCard(container_, action, {.onTap = [this, action] { tasks_.start(openDetail(action)); }}),
                    1);
    return row;
}

// Reaches just the rows that have a view. Setting a box does not emit clicked, so select() is not
// called back.
void CoffeeProPage::syncSelection() {
    for (QCheckBox* box : list_->findChildren<QCheckBox*>(QStringLiteral("coffee-pro-row-check"))) {
        box->setChecked(selected_.contains(box->property("actionId").toString()));
    }
}

// Runs the start flow for the current selection, with the filter, sync, select-all and row boxes
// disabled until it ends.
QCoro::Task<> CoffeeProPage::start() {
    const auto self = guardOf(this);
    starting_ = true;
    render();
    // Taken once before the wait, so the ids handed over match what the user had ticked when
    // pressing the button.
    const QStringList chosen = ids();
    auto starting = startCoffee(this, container_, chosen, quote_->quote());
    co_await std::move(starting);
    if (!self) {
        co_return;
    }
    starting_ = false;
    render();
    // Selects the same way as load() and select() do, but passes true, which the other calls in
    // this page leave at its default.
    quote_->select(ids(), true);
}

QCoro::Task<> CoffeeProPage::openDetail(domain::ActionEntity action) {
    const auto self = guardOf(this);
    auto showing = showActionDetailDialog(this, container_, std::move(action));
    co_await std::move(showing);
    if (self) {
        // The action may have been changed in the dialog, so the list is read again, without a
        // download and with the user's ticks kept.
        auto loading = load(false, true);
        co_await std::move(loading);
    }
}

}  // namespace verdane
