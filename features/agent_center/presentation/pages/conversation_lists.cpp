/*
 * Holds the narrow conversations tab, the wide layout's sidebar and the list view they share. The
 * list renders what ConversationPaging reports; the tab supplies a painter for its rows, the
 * sidebar a builder for tile widgets. User actions run as coroutines: they ask first where needed,
 * call the change, then invalidate the conversation provider so that the lists read again. As a
 * widget may vanish during a wait, these coroutines take their data by value and test a guard
 * before touching the widget again.
 */
#include "features/agent_center/presentation/pages/conversation_lists.h"

#include "core/di/guard.h"
#include "core/localization/ai_date_time.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/menus/menu_metrics.h"
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/conversation_actions.h"
#include "features/agent_center/application/conversation_paging.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_lookup.h"
#include "features/agent_center/presentation/widgets/conversation_card_painter.h"
#include "features/agent_center/presentation/widgets/conversation_dialogs.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Takes the present state and names the opposite action: an archived conversation is offered its
// restoration.
QString archiveActionText(const QWidget* context, bool archived) {
    return archived ? appInlineText(context, "恢复对话", "還原對話", "Restore conversation")
                    : appInlineText(context, "归档对话", "封存對話", "Archive conversation");
}

QString deleteActionText(const QWidget* context) { return appInlineText(context, "删除对话", "刪除對話", "Delete conversation"); }

QString renameText(const QWidget* context) { return appInlineText(context, "重命名", "重新命名", "Rename"); }

// The sidebar's tile: a press opens, a long press or a secondary click offers the actions.
class SidebarTile : public QWidget {
public:
    // The timer runs once per press, for 500 ms. Clearing pressed_ when it fires keeps the later
    // release from also opening the conversation.
    SidebarTile(std::function<void()> onTap, std::function<void(QPoint)> onMenu, std::function<void()> onLongPress,
                QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)), onMenu_(std::move(onMenu)), onLongPress_(std::move(onLongPress)) {
        longPress_.setSingleShot(true);
        longPress_.setInterval(500);
        QObject::connect(&longPress_, &QTimer::timeout, this, [this] {
            pressed_ = false;
            onLongPress_();
        });
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base class is not called, as it would ignore the event; accepting the press is what
    // brings the matching release to this tile.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            pressed_ = true;
            longPress_.start();
        }
    }
    // A tap needs a left press on this tile, a release before the long press fires, and a position
    // still inside. The exchange comes before the position test, so a release outside clears the
    // press as well.
    void mouseReleaseEvent(QMouseEvent* event) override {
        longPress_.stop();
        if (event->button() == Qt::LeftButton && std::exchange(pressed_, false) && rect().contains(event->pos())) {
            onTap_();
        }
    }
    void contextMenuEvent(QContextMenuEvent* event) override { onMenu_(event->globalPos()); }
    void paintEvent(QPaintEvent*) override;

public:
    // Set by the sidebar's builder right after construction and read when painting. Changing it
    // later would need an update() call; the sidebar rebuilds its tiles instead.
    bool selected = false;

private:
    std::function<void()> onTap_;
    std::function<void(QPoint)> onMenu_;
    std::function<void()> onLongPress_;
    QTimer longPress_;
    bool pressed_ = false;
};

}  // namespace
}  // namespace verdane

#include <QPainter>

namespace verdane {
namespace {

// Paints just the selection; an unselected tile leaves the background as it is. The shape is inset
// by 4 at the sides and 2 above and below, so a tile of 288 by 68 gets a highlight of 280 by 64
// and neighbours do not touch.
void SidebarTile::paintEvent(QPaintEvent*) {
    if (!selected) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::of(this)->scheme.secondaryContainer);
    painter.drawRoundedRect(rect().adjusted(4, 2, -4, -2), 12, 12);
}

// The item values "archive" and "delete" are the keys that openMenu() and handleAction() compare
// with, so they have to change together. Both actions are disabled while an answer is being
// generated.
QList<AppAdaptivePopupMenuItem> conversationActionItems(const QWidget* context, const AiConversationSummary& summary) {
    return {appMenuItem(QStringLiteral("archive"), archiveActionText(context, summary.isArchived()),
                        VerdaneIcon{summary.isArchived() ? agentGlyph::unarchive : agentGlyph::archive},
                        !summary.generationInProgress),
            appMenuItem(QStringLiteral("delete"), deleteActionText(context), VerdaneIcon{agentGlyph::deleteForever},
                        !summary.generationInProgress)};
}

}  // namespace

// The order matters: the model is set on the view before the footer is placed by index, and the
// row parts exist before the first render() fills them.
ConversationListView::ConversationListView(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    paging_ = new ConversationPaging(container_, this);
    view_ = new PagedListView(params_.sidebar ? QMargins(8, 4, 8, 4) : QMargins(16, 8, 16, 8), this);
    // Two rows count as the same when sameConversationSummary says so. The casts throw
    // std::bad_any_cast for another type, so entries in this model have to hold an
    // AiConversationSummary.
    model_ = new PagedListModel(
        0,
        [](const std::any& a, const std::any& b) {
            return sameConversationSummary(std::any_cast<const AiConversationSummary&>(a),
                                           std::any_cast<const AiConversationSummary&>(b));
        },
        this);
    view_->setModel(model_);
    delegate_ = new PagedListDelegate(model_, view_);
    view_->setItemDelegate(delegate_);
    PagedListItems::Builder tiles;
    // With a painter set the delegate draws the rows and the builder stays empty. Otherwise
    // params_.tile has to be set, as it is called without a check.
    if (params_.painter) {
        delegate_->setPainter(params_.painter);
    } else {
        tiles = [this](QWidget* context, const std::any& item) {
            return params_.tile(std::any_cast<const AiConversationSummary&>(item), context);
        };
    }
    items_ = new PagedListItems(view_, model_, delegate_, this, std::move(tiles));
    // The pointer is weak because the view keeps this callback and might still report a change
    // while the parts are being torn down.
    view_->changed = [items = QPointer<PagedListItems>(items_)] {
        if (items) {
            items->sync();
        }
    };
    // When the footer changes its size, the delegate is told about that row. The index is looked
    // up at that time, since the footer's row number moves as conversations are added or removed.
    footer_ = new PagedListRow([delegate = QPointer<PagedListDelegate>(delegate_), model = QPointer<PagedListModel>(model_)] {
        if (delegate && model) {
            delegate->rowWidgetResized(model->index(model->footerRow()));
        }
    });
    footer_->setMinimumHeight(1);
    // The footer is a widget inside the list's last part, so loading, error and retry scroll along
    // with the rows. From here on the view owns it.
    view_->setIndexWidget(model_->index(model_->footerRow()), footer_);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const QScrollBar* bar = view_->verticalScrollBar();
        // Sends the remaining distance to the end in pixels: with a maximum of 2400 and a value of
        // 2100 that is 300.
        paging_->loadMoreWhenNeeded(bar->maximum() - bar->value());
    });
    column->addWidget(view_, 1);
    switch_ = new QPushButton(this);
    switch_->setObjectName(params_.sidebar ? QStringLiteral("sidebar-archived-conversations-entry")
                                           : QStringLiteral("archived-conversations-entry"));
    switch_->setFlat(true);
    // Reads the present mode and flips it, so one button serves both directions; render() changes
    // its icon and text. The scroll position goes back to the top for the other list.
    connect(switch_, &QPushButton::clicked, this, [this] {
        paging_->setShowArchived(!paging_->showArchived());
        view_->verticalScrollBar()->setValue(0);
    });
    column->addWidget(switch_);
    connect(paging_, &ConversationPaging::changed, this, [this] { render(); });
    // Agent names are part of the rows, so a change in the catalogue rebuilds them. The zero timer
    // moves this out of the provider's notification, and its context drops the call if the list is
    // destroyed first.
    agents_ = container_.listen(chatAgentsProvider, [this] { QTimer::singleShot(0, this, [this] { rebuildRows(); }); });
    render();
}

ConversationListView::~ConversationListView() = default;

// A missing catalogue and an unknown code have the same result, the code itself, so callers need
// no case for an empty name lookup.
QString ConversationListView::agentName(const QString& agentCode) const {
    if (const AiAgentList* agents = cachedValueOrNull(container_.read(chatAgentsProvider)->state())) {
        for (const AiAgent& agent : *agents) {
            if (agent.agentCode == agentCode) {
                return agent.displayName;
            }
        }
    }
    return agentCode;
}

// Needed when a row's look depends on something outside its summary: the agent's name, or the
// sidebar's selection. A plain render() would compare equal summaries and could keep the old rows,
// so the model is emptied first. Heights are forgotten along with the painter's rows, because new
// texts may wrap differently.
void ConversationListView::rebuildRows() {
    if (params_.forgetRows) {
        params_.forgetRows();
        delegate_->forgetHeights();
    }
    model_->truncate(0);
    render();
}

// Safe to repeat: names, icon, rows and footer are all derived from the paging object's present
// state. It runs on each changed signal and after rebuildRows().
void ConversationListView::render() {
    const bool archived = paging_->showArchived();
    view_->setObjectName(params_.sidebar ? QStringLiteral("agent-conversation-scroll-list")
                                         : archived ? QStringLiteral("archived-conversation-scroll-list")
                                                    : QStringLiteral("active-conversation-scroll-list"));
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    switch_->setIcon(verdaneGlyphIcon(archived ? arrowBackCodePoint : agentGlyph::inventory, scheme.primary, 18));
    switch_->setText(archived ? appInlineText(this, "返回对话记录", "返回對話記錄", "Back to conversations")
                              : appInlineText(this, "已归档对话", "已封存對話", "Archived conversations"));
    std::vector<PagedListEntry> entries;
    // The rows are left out while the first page loads or after it failed, and the footer then has
    // the list to itself.
    if (!paging_->firstPageLoading() && !paging_->firstPageFailure()) {
        for (const AiConversationSummary& summary : paging_->view().filtered) {
            entries.push_back({summary.conversationId, summary});
        }
    }
    // Keyed by conversation id; the comparison given to the model tells whether an entry with a
    // known id has changed.
    model_->replaceFrom(0, std::move(entries));
    renderFooter();
    // The row widgets are matched to the new entries one turn later, after the view has had the
    // chance to take in the model's change.
    QTimer::singleShot(0, items_, [items = QPointer<PagedListItems>(items_)] {
        if (items) {
            items->sync();
        }
    });
}

// The first matching state wins. A failed last page is tested before hasMore, so the user gets a
// retry button instead of the loading dots; an empty filtered list with more pages to come counts
// as "more", not as empty.
void ConversationListView::renderFooter() {
    const MergedConversations& view = paging_->view();
    QString state;
    if (paging_->firstPageLoading()) {
        state = QStringLiteral("loading");
    } else if (paging_->firstPageFailure()) {
        state = QStringLiteral("error");
    } else if (view.filtered.isEmpty() && !view.hasMore && !view.loadingMore) {
        state = paging_->showArchived() ? QStringLiteral("empty-archived") : QStringLiteral("empty");
    } else if (view.lastPageFailed) {
        state = QStringLiteral("retry");
    } else if (view.hasMore || view.loadingMore) {
        state = QStringLiteral("more");
    }
    // An unchanged state keeps its widget. The test for content lets the first call through and
    // also covers the state without a key, where there is no widget to keep.
    if (state == footerState_ && footer_->content()) {
        return;
    }
    footerState_ = state;
    QWidget* content = nullptr;
    if (state == u"loading") {
        content = new QuietReadPlaceholder;
    } else if (state == u"error") {
        content = new AiAgentErrorView(paging_->firstPageFailure(), [this] { paging_->refresh().then([] {}, [](const std::exception&) {}); });
    } else if (state.startsWith(u"empty")) {
        // The owner builds this widget. Its text depends on the archive mode, which is why the two
        // modes have separate state keys.
        content = params_.empty(paging_->showArchived(), this);
    } else if (state == u"retry") {
        auto* retry = new QPushButton(verdaneGlyphIcon(refreshCodePoint, AppTheme::of(this)->scheme.primary, 18),
                                      appInlineText(this, "重试", "重試", "Retry"));
        retry->setObjectName(QStringLiteral("conversations-page-retry"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this, [this] { paging_->retryLastPage(); });
        content = retry;
    } else if (state == u"more") {
        auto* more = new QLabel(QStringLiteral("…"));
        more->setObjectName(QStringLiteral("conversations-loading-more"));
        more->setAlignment(Qt::AlignCenter);
        more->setFixedHeight(28);
        content = more;
    }
    // The sidebar passes 200 and gets a box of at least that height for loading, error and empty.
    // The tab passes nothing, so loading and error fill 65 percent of the window and the empty
    // view keeps its own height.
    if (content && params_.statesHeight > 0 && state != u"retry" && state != u"more") {
        content->setMinimumHeight(params_.statesHeight);
    } else if (content && (state == u"loading" || state == u"error")) {
        content->setMinimumHeight(int((window() ? window()->height() : 600) * 0.65));
    }
    footer_->setContent(content);
}

// Runs one change and reports it. The change lives in this coroutine's frame for the whole wait,
// so what it captured stays valid. A failure shows the error and ends normally; after success the
// provider is invalidated even when the list no longer exists, as other lists read it too.
QCoro::Task<> ConversationListView::runChange(std::function<QCoro::Task<>()> change, QString success) {
    const auto self = guardOf(this);
    ProviderContainer& container = container_;
    try {
        auto running = change();
        co_await std::move(running);
    } catch (...) {
        if (self) {
            diagnosticErrorSnackBar(this, ErrorObject(std::current_exception()),
                                    {.backgroundColor = AppTheme::of(this)->scheme.error});
        }
        co_return;
    }
    aiConversationsProvider.invalidateAll(container);
    if (self) {
        RefreshSnackBar::show(this, success, std::chrono::milliseconds(4000));
    }
}

ConversationsTab::ConversationsTab(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("conversations-tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // When an icon arrives the viewport is just repainted, which is enough because the painter
    // asks the lookup for the icon as it draws.
    icons_ = std::make_unique<AiAgentIconLookup>(container_, [this] {
        if (list_) {
            list_->view()->viewport()->update();
        }
    });
    // The painter is shared between this tab and the callbacks of the list, which hold their own
    // copies of the pointer.
    cards_ = std::make_shared<ConversationCardPainter>(
        this,
        [this](const AiConversationSummary& summary) {
            // list_ is assigned after the list's constructor returns, so until then the code
            // stands in for the name. The subtitle reads as name, dot and time; an archived
            // conversation gets a second line.
            QString subtitle = (list_ ? list_->agentName(summary.agentCode) : summary.agentCode) + QStringLiteral(" · ") +
                               formatAiDateTime(AppLocalizations::of(this), summary.updatedAt);
            if (summary.isArchived()) {
                subtitle += QLatin1Char('\n') + appInlineText(this, "已归档", "已封存", "Archived");
            }
            return ConversationCardTexts{.title = summary.title, .subtitle = subtitle};
        },
        [this](const QString& agentCode) { return icons_->shown(agentCode); });
    const auto summaryOf = [](const std::any& item) -> const AiConversationSummary& {
        return std::any_cast<const AiConversationSummary&>(item);
    };
    ConversationListView::Params params;
    // These callbacks replace row widgets: the list asks for a height, a drawing, a click area and
    // a spoken text. The menu button is therefore a rectangle computed by the painter, not a child
    // widget.
    params.painter = {
        .height = [cards = cards_, summaryOf](const std::any& item, int width,
                                              const QWidget*) { return cards->height(summaryOf(item), width); },
        .paint = [cards = cards_, summaryOf](QPainter& painter, const std::any& item,
                                             const PagedListRowState& row) { cards->paint(painter, summaryOf(item), row); },
        .activate = [this, summaryOf](const std::any& item, std::optional<QPoint>) { open(summaryOf(item)); },
        .targets = [cards = cards_, summaryOf](const std::any& item, const QRect& row,
                                               const QWidget*) { return QList{cards->menu(summaryOf(item), row)}; },
        .activateTarget = [this, summaryOf](const std::any& item, const PagedListRowTarget& target) {
            // The rectangle is the button's place in the viewport, which openMenu() maps to the
            // screen.
            openMenu(summaryOf(item), target.rect).then([] {});
        },
        .accessibleText = [cards = cards_, summaryOf](const std::any& item,
                                                      const QWidget*) { return cards->spoken(summaryOf(item)); }};
    // Lets rebuildRows() drop texts the painter has kept, since the agent names in them come from
    // the catalogue.
    params.forgetRows = [cards = cards_] { cards->forget(); };
    params.empty = [](bool archived, QWidget* context) -> QWidget* {
        auto* box = new QWidget(context);
        auto* column = new QVBoxLayout(box);
        column->setAlignment(Qt::AlignCenter);
        column->addWidget(agentGlyphLabel(archived ? agentGlyph::inventory : agentGlyph::forum, 52, box,
                                          AppTheme::of(context)->scheme.outline),
                          0, Qt::AlignHCenter);
        const QString title = archived ? appInlineText(context, "暂无已归档对话", "暫無已封存對話", "No archived conversations")
                                       : appInlineText(context, "还没有对话记录", "還沒有對話記錄", "No conversations yet");
        const QString body = archived ? title
                                      : appInlineText(context, "进入任意聊天智能体并完成第一轮回答后，会显示在这里。",
                                                      "進入任意聊天智能體並完成第一輪回答後，會顯示在這裡。",
                                                      "Complete the first response with any chat agent to see it here.");
        auto* heading = agentLabel(title, AppTextStyle::titleMedium, box);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        auto* text = agentLabel(body, AppTextStyle::bodyMedium, box, true);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        box->setObjectName(QStringLiteral("conversations-empty"));
        return box;
    };
    list_ = new ConversationListView(container_, std::move(params), this);
    column->addWidget(list_);
    // The cards' icons follow the catalogue entries of the agents they show.
    connect(list_->paging(), &ConversationPaging::changed, this, [this] {
        // Runs on each change of the list, so several conversations with one agent pass the same
        // code to follow() again.
        for (const AiConversationSummary& summary : list_->paging()->view().filtered) {
            icons_->follow(summary.agentCode);
        }
    });
    // The agent providers are invalidated as well, because names and icons on the cards come from
    // them. The pull ends with the paging refresh and does not wait for the agents.
    new AppPullToRefresh(list_->view(), [this] {
        ConversationPaging* paging = list_->paging();
        container_.invalidate(aiAgentsProvider);
        container_.invalidate(chatAgentsProvider);
        return paging->refresh();
    });
}

// The list's painter reads the tab's icon lookup: the list goes before the members do.
ConversationsTab::~ConversationsTab() { delete list_; }

// The summary supplies its own route. Without a RouterView around this tab nothing happens.
void ConversationsTab::open(const AiConversationSummary& summary) {
    if (RouterView* view = RouterView::of(this)) {
        view->router().push(summary.location());
    }
}

// Takes copies of the summary and the rectangle, because the row they came from may be gone by the
// time the user chooses.
QCoro::Task<> ConversationsTab::openMenu(AiConversationSummary summary, QRect button) {
    const auto self = guardOf(this);
    const QWidget* viewport = list_->view()->viewport();
    // Where the menu button would open its menu: under it, or on the glass family beside its top end.
    const QPoint anchor = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass
                              ? viewport->mapToGlobal(button.topRight() + QPoint(1 + kMenuPadding, kMenuPadding))
                              : viewport->mapToGlobal(button.bottomLeft() + QPoint(0, 1));
    auto choosing = showAppAdaptiveContextMenu(
        this, anchor,
        QList<AppAdaptivePopupMenuItem>{appMenuItem(QStringLiteral("rename"), renameText(this), VerdaneIcon{agentGlyph::edit})} +
            conversationActionItems(this, summary));
    const std::optional<QVariant> value = co_await std::move(choosing);
    // No value means the menu was closed without a choice. The guard is tested first, since the
    // steps below use the tab.
    if (!self || !value) {
        co_return;
    }
    const QString chosen = value->toString();
    if (chosen == u"rename") {
        auto renaming = rename(summary);
        co_await std::move(renaming);
    } else if (chosen == u"archive") {
        auto archiving = setArchived(summary, !summary.isArchived());
        co_await std::move(archiving);
    } else if (chosen == u"delete") {
        auto removing = remove(summary);
        co_await std::move(removing);
    }
}

// Asks for the title with the present one filled in; cancelling leaves the conversation as it is.
// The result is passed on as entered, with no trimming or comparison to the old title here.
QCoro::Task<> ConversationsTab::rename(AiConversationSummary summary) {
    const auto self = guardOf(this);
    auto asking = askConversationTitle(this, summary.title);
    const std::optional<QString> title = co_await std::move(asking);
    if (!self || !title) {
        co_return;
    }
    ProviderContainer& container = container_;
    const QString newTitle = *title;
    const QString id = summary.conversationId;
    // The change captures the container and copies of the strings but not the tab, so it can
    // finish without it. The success text is looked up now, while the tab is known to exist.
    auto running = list_->runChange([&container, id, newTitle] { return renameAiConversation(container, id, newTitle); },
                                    appInlineText(this, "对话名称已更新", "對話名稱已更新", "Conversation renamed"));
    co_await std::move(running);
}

// The flag is the wanted state, not the present one. There is no question beforehand because the
// step can be undone from the same menu.
QCoro::Task<> ConversationsTab::setArchived(AiConversationSummary summary, bool archived) {
    ProviderContainer& container = container_;
    const QString id = summary.conversationId;
    auto running = list_->runChange([&container, id, archived] { return setAiConversationArchived(container, id, archived); },
                                    archived ? appInlineText(this, "对话已归档", "對話已封存", "Conversation archived")
                                             : appInlineText(this, "对话已恢复", "對話已還原", "Conversation restored"));
    co_await std::move(running);
}

// Deleting asks first, with the title in the dialog, and stops unless it is confirmed. The call
// needs the agent's code besides the conversation id, so both are copied before waiting.
QCoro::Task<> ConversationsTab::remove(AiConversationSummary summary) {
    const auto self = guardOf(this);
    auto asking = confirmConversationDelete(this, summary.title);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    ProviderContainer& container = container_;
    const QString id = summary.conversationId;
    const QString agent = summary.agentCode;
    auto running = list_->runChange([&container, agent, id] { return deleteAiConversation(container, agent, id); },
                                    appInlineText(this, "对话已删除", "對話已刪除", "Conversation deleted"));
    co_await std::move(running);
}

// Builds the entry button, a heading and the shared list in sidebar mode. syncEntry() comes last
// and shows the selection given in the parameters.
AgentConversationSidebar::AgentConversationSidebar(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    setObjectName(QStringLiteral("agent-conversation-sidebar"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::of(parent)->scheme.surfaceContainerLow);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    agents_ = new QPushButton(verdaneGlyphIcon(agentGlyph::apps, AppTheme::of(parent)->scheme.primary, 20),
                              appInlineText(this, "智能体", "智能體", "Agents"), this);
    agents_->setObjectName(QStringLiteral("sidebar-agents-entry"));
    agents_->setMinimumHeight(52);
    agents_->setFlat(true);
    agents_->setCheckable(true);
    QFont bold = agents_->font();
    bold.setBold(true);
    agents_->setFont(bold);
    // A checkable button flips its own state on a click. syncEntry() puts it back to what the
    // parameters say, so the highlight moves when the host calls setSelection() and not before.
    connect(agents_, &QPushButton::clicked, this, [this] {
        syncEntry();
        // The host's callback comes first; without one the router goes to the agent centre, if
        // there is a router.
        if (params_.onShowAgents) {
            params_.onShowAgents();
        } else if (RouterView* view = RouterView::of(this)) {
            view->router().go(QStringLiteral("/agent-center"));
        }
    });
    column->addWidget(agents_);
    auto* heading = agentLabel(appInlineText(this, "对话记录", "對話記錄", "Conversations"), AppTextStyle::labelLarge, this, true);
    heading->setContentsMargins(16, 8, 16, 4);
    column->addWidget(heading);
    ConversationListView::Params list;
    list.sidebar = true;
    list.statesHeight = 200;
    // The tile's callbacks run long after this builder returns, so they hold the summary by value.
    // The builder also reads list_, which means that tiles can be built only after the list's
    // constructor has returned; render() puts its sync on a zero timer.
    list.tile = [this](const AiConversationSummary& summary, QWidget* context) -> QWidget* {
        auto* tile = new SidebarTile(
            [this, summary] {
                if (params_.onSelectConversation) {
                    params_.onSelectConversation(summary);
                }
            },
            [this, summary, context](QPoint at) {
                auto choosing = showAppAdaptiveContextMenu(context, at, conversationActionItems(context, summary));
                // The sidebar may be destroyed while the menu is open. The weak pointer turns a
                // late choice into nothing.
                const QPointer<AgentConversationSidebar> self(this);
                std::move(choosing).then([self, summary](std::optional<QVariant> value) {
                    if (self && value) {
                        self->handleAction(summary, value->toString()).then([] {});
                    }
                });
            },
            [this, summary, context] {
                // A long press offers the same items as the context menu, as buttons in a bottom
                // sheet. They are built once, before the sheet opens, so a state change while it
                // is open does not alter them.
                const QList<AppAdaptivePopupMenuItem> items = conversationActionItems(context, summary);
                auto choosing = showAppAdaptiveModalBottomSheet(context, [items] {
                    auto* sheet = new QWidget;
                    auto* rows = new QVBoxLayout(sheet);
                    for (const AppAdaptivePopupMenuItem& item : items) {
                        auto* button = new QPushButton(appMenuItemAccessibleName(item, nullptr), sheet);
                        button->setFlat(true);
                        button->setEnabled(item.enabled);
                        const QVariant value = item.value;
                        // Closing the sheet with the item's value is what delivers the choice to
                        // the continuation below; closing it any other way brings no value.
                        QObject::connect(button, &QPushButton::clicked, sheet, [sheet, value] { closeAppDialog(sheet, value); });
                        rows->addWidget(button);
                    }
                    return sheet;
                });
                const QPointer<AgentConversationSidebar> self(this);
                std::move(choosing).then([self, summary](std::optional<QVariant> value) {
                    if (self && value) {
                        self->handleAction(summary, value->toString()).then([] {});
                    }
                });
            },
            context);
        tile->setObjectName(QStringLiteral("sidebar-conversation-") + summary.conversationId);
        // With no selected conversation the optional is empty and equals no id, so no tile is
        // highlighted. The value is fixed when the tile is built, which is why setSelection()
        // rebuilds the rows.
        tile->selected = params_.selectedConversationId == summary.conversationId;
        tile->setMinimumHeight(68);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 6, 4, 6);
        row->addWidget(new AiAgentIcon({.agentCode = summary.agentCode}, 22, std::nullopt, tile), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        auto* title = agentLabel(summary.title, AppTextStyle::bodyMedium, tile, false, QFont::DemiBold);
        // Title and agent name stay on one line each, which keeps long titles from making the tile
        // higher.
        title->setWordWrap(false);
        texts->addWidget(title);
        auto* agent = agentLabel(list_->agentName(summary.agentCode), AppTextStyle::bodySmall, tile, true);
        agent->setWordWrap(false);
        texts->addWidget(agent);
        row->addLayout(texts, 1);
        auto* rename = new QToolButton(tile);
        rename->setObjectName(QStringLiteral("sidebar-rename-") + summary.conversationId);
        rename->setAutoRaise(true);
        rename->setFixedSize(40, 40);
        rename->setIcon(verdaneGlyphIcon(agentGlyph::edit, AppTheme::of(context)->scheme.onSurfaceVariant, 18));
        rename->setToolTip(renameText(context));
        // The local variable hides the method of the same name, hence the explicit this. The
        // button takes its own clicks, so renaming does not also open the conversation.
        connect(rename, &QToolButton::clicked, this, [this, summary] { this->rename(summary).then([] {}); });
        row->addWidget(rename);
        return tile;
    };
    list.empty = [](bool archived, QWidget* context) -> QWidget* {
        auto* text = agentLabel(archived ? appInlineText(context, "暂无已归档对话", "暫無已封存對話", "No archived conversations")
                                         : appInlineText(context, "进入任意聊天智能体并完成第一轮回答后，会显示在这里。",
                                                         "進入任意聊天智能體並完成第一輪回答後，會顯示在這裡。",
                                                         "Complete the first response with any chat agent to see it here."),
                                AppTextStyle::bodyMedium, context, true);
        text->setAlignment(Qt::AlignCenter);
        text->setObjectName(QStringLiteral("sidebar-empty"));
        return text;
    };
    list_ = new ConversationListView(container_, std::move(list), this);
    column->addWidget(list_, 1);
    syncEntry();
}

// The comparison has to come before the assignment, and the id is moved only after it. The entry
// is synced in any case, as agentsSelected can change alone; the costlier rebuild of the tiles is
// kept for a new conversation id.
void AgentConversationSidebar::setSelection(bool agentsSelected, std::optional<QString> conversationId) {
    const bool changed = params_.selectedConversationId != conversationId;
    params_.agentsSelected = agentsSelected;
    params_.selectedConversationId = std::move(conversationId);
    syncEntry();
    if (changed) {
        list_->rebuildRows();
    }
}

void AgentConversationSidebar::syncEntry() { agents_->setChecked(params_.agentsSelected); }

// Prepares the change and its message first, then runs it. It does not use runChange(), because
// after a success it also has to leave the conversation if it was the open one. A value other than
// "archive" or "delete" ends it without any effect.
QCoro::Task<> AgentConversationSidebar::handleAction(AiConversationSummary summary, QString value) {
    const auto self = guardOf(this);
    ProviderContainer& container = container_;
    const QString id = summary.conversationId;
    QString success;
    std::function<QCoro::Task<>()> change;
    if (value == u"archive") {
        // The wanted state is the opposite of the one in the summary, which is the state the menu
        // text was based on.
        const bool archived = !summary.isArchived();
        change = [&container, id, archived] { return setAiConversationArchived(container, id, archived); };
        success = archived ? appInlineText(this, "对话已归档", "對話已封存", "Conversation archived")
                           : appInlineText(this, "对话已恢复", "對話已還原", "Conversation restored");
    } else if (value == u"delete") {
        auto asking = confirmConversationDelete(this, summary.title);
        const bool confirmed = co_await std::move(asking);
        // Tested before anything else touches the sidebar, because the dialog may have outlasted
        // it.
        if (!self || !confirmed) {
            co_return;
        }
        const QString agent = summary.agentCode;
        change = [&container, agent, id] { return deleteAiConversation(container, agent, id); };
        success = appInlineText(this, "对话已删除", "對話已刪除", "Conversation deleted");
    } else {
        co_return;
    }
    try {
        auto running = change();
        co_await std::move(running);
    } catch (...) {
        if (self) {
            diagnosticErrorSnackBar(this, ErrorObject(std::current_exception()),
                                    {.backgroundColor = AppTheme::of(this)->scheme.error});
        }
        co_return;
    }
    // Done before the guard is tested: the change has taken place, so cached lists are out of date
    // whether or not the sidebar still exists.
    aiConversationsProvider.invalidateAll(container);
    if (!self) {
        co_return;
    }
    // The selection is read after the wait, so what counts is the conversation open now. If the
    // user moved on to another one meanwhile, the view stays there.
    if (params_.selectedConversationId == id && params_.onShowAgents) {
        params_.onShowAgents();
    }
    RefreshSnackBar::show(this, success, std::chrono::milliseconds(4000));
}

// The same steps as the tab's rename, reached from the pencil button instead of a menu. The guard
// protects list_, which is used right after the dialog's wait.
QCoro::Task<> AgentConversationSidebar::rename(AiConversationSummary summary) {
    const auto self = guardOf(this);
    auto asking = askConversationTitle(this, summary.title);
    const std::optional<QString> title = co_await std::move(asking);
    if (!self || !title) {
        co_return;
    }
    ProviderContainer& container = container_;
    const QString newTitle = *title;
    const QString id = summary.conversationId;
    auto running = list_->runChange([&container, id, newTitle] { return renameAiConversation(container, id, newTitle); },
                                    appInlineText(this, "对话名称已更新", "對話名稱已更新", "Conversation renamed"));
    co_await std::move(running);
}

}  // namespace verdane
