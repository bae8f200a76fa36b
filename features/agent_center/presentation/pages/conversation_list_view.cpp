/*
 * Shows conversations in a paged list whose rows are either painted or built as widgets, with a
 * footer row for the list's state and a button that switches to the archive. ConversationPaging
 * owns the data: its changed signal leads to render(), which hands over the rows and then lets
 * renderFooter() choose the footer. Scrolling and the buttons feed back into the paging object and
 * never edit rows directly. runChange() carries out a change to a conversation and invalidates the
 * conversation provider when it succeeds.
 */
#include "features/agent_center/presentation/pages/conversation_list_view.h"

#include "core/di/guard.h"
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
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/conversation_paging.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_lookup.h"
#include "features/agent_center/presentation/widgets/conversation_card_painter.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

ConversationListView::ConversationListView(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    paging_ = new ConversationPaging(container_, this);
    std::function<QWidget*(const AiConversationSummary&, QWidget*)> tiles;
    // Either a painter or a tile builder is used. With a painter the builder stays empty, so
    // params_.tile may be unset; without one it has to be set.
    if (!params_.painter) {
        tiles = [this](const AiConversationSummary& summary, QWidget* context) { return params_.tile(summary, context); };
    }
    const PagedListParts parts = assemblePagedList<AiConversationSummary>(
        {.padding = params_.sidebar ? QMargins(8, 4, 8, 4) : QMargins(16, 8, 16, 8),
         .same = sameConversationSummary,
         .painter = params_.painter,
         .build = std::move(tiles)},
        this);
    view_ = parts.view;
    model_ = parts.model;
    delegate_ = parts.delegate;
    items_ = parts.items;
    footer_ = parts.footer;
    // Passes on how many pixels are left below the view: a maximum of 1000 and a value of 700 give
    // 300. The paging object decides whether that is near enough to load.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const QScrollBar* bar = view_->verticalScrollBar();
        paging_->loadMoreWhenNeeded(bar->maximum() - bar->value());
    });
    column->addWidget(view_, 1);
    switch_ = new QPushButton(this);
    switch_->setObjectName(params_.sidebar ? QStringLiteral("sidebar-archived-conversations-entry")
                                           : QStringLiteral("archived-conversations-entry"));
    switch_->setFlat(true);
    // The other list starts at its top, since a position from the list just left means nothing in
    // it.
    connect(switch_, &QPushButton::clicked, this, [this] {
        paging_->setShowArchived(!paging_->showArchived());
        view_->verticalScrollBar()->setValue(0);
    });
    column->addWidget(switch_);
    connect(paging_, &ConversationPaging::changed, this, [this] { render(); });
    // The rebuild waits for the next turn of the event loop, so rows are not replaced while the
    // provider is still notifying its listeners.
    agents_ = container_.listen(chatAgentsProvider, [this] { QTimer::singleShot(0, this, [this] { rebuildRows(); }); });
    render();
}

ConversationListView::~ConversationListView() = default;

// Searches the cached agents one by one. Without a cached catalogue, or for a code it does not
// contain, the code itself is returned, so a row has a text before the names arrive.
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

// For changes that the summaries do not carry, such as an agent's new name. The painter's kept
// rows and the measured heights go first, as they belong to the old texts; emptying the model then
// makes render() enter each row anew, even where its summary is unchanged.
void ConversationListView::rebuildRows() {
    if (params_.forgetRows) {
        params_.forgetRows();
        delegate_->forgetHeights();
    }
    model_->truncate(0);
    render();
}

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
    // While the first page is loading or has failed, no rows are passed, so the footer stands
    // alone with its placeholder or error.
    if (!paging_->firstPageLoading() && !paging_->firstPageFailure()) {
        for (const AiConversationSummary& summary : paging_->view().filtered) {
            entries.push_back({summary.conversationId, summary});
        }
    }
    showPagedListRows(model_, items_, std::move(entries));
    renderFooter();
}

// Reduces the paging state to one key, tested in order of precedence: first page loading, first
// page failed, nothing to show, last page failed, more to come. If none applies the key is empty
// and the footer gets no content.
void ConversationListView::renderFooter() {
    const MergedConversations& view = paging_->view();
    QString state;
    if (paging_->firstPageLoading()) {
        state = QStringLiteral("loading");
    } else if (paging_->firstPageFailure()) {
        state = QStringLiteral("error");
    } else if (view.filtered.isEmpty() && !view.hasMore && !view.loadingMore) {
        // The archive has its own key because its text differs. With one key for both, the check
        // below would keep the wrong text when the user switches lists.
        state = paging_->showArchived() ? QStringLiteral("empty-archived") : QStringLiteral("empty");
    } else if (view.lastPageFailed) {
        state = QStringLiteral("retry");
    } else if (view.hasMore || view.loadingMore) {
        state = QStringLiteral("more");
    }
    // Keeps the present widget while the state is the same, so that repeated changed signals do
    // not rebuild a button or placeholder in use.
    if (state == footerState_ && footer_->content()) {
        return;
    }
    footerState_ = state;
    QWidget* content = nullptr;
    if (state == u"loading") {
        content = new QuietReadPlaceholder;
    } else if (state == u"error") {
        // The failure handler is empty because a failed first page comes back through the paging
        // object as the error state.
        content = new AiAgentErrorView(paging_->firstPageFailure(), [this] { paging_->refresh().then([] {}, [](const std::exception&) {}); });
    } else if (state.startsWith(u"empty")) {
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
    // With a statesHeight of 200, loading, error and empty are at least 200 high, while retry and
    // more keep their natural height. Without it, loading and error take 65 percent of the window,
    // 520 of 800, and empty is left alone.
    if (content && params_.statesHeight > 0 && state != u"retry" && state != u"more") {
        content->setMinimumHeight(params_.statesHeight);
    } else if (content && (state == u"loading" || state == u"error")) {
        content->setMinimumHeight(int((window() ? window()->height() : 600) * 0.65));
    }
    footer_->setContent(content);
}

// Failures end here: they are shown as a snack bar and not passed to the caller, whose wait
// finishes normally in both cases.
QCoro::Task<> ConversationListView::runChange(std::function<QCoro::Task<>()> change, QString success) {
    const auto self = guardOf(this);
    // Held apart from the widget, because the wait may outlast it. A change that succeeded must
    // still invalidate the cached conversations when the list is gone; only the messages depend on
    // self.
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

}  // namespace verdane
