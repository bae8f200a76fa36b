/*
 * Shows the agent centre in one of two layouts: a sidebar beside a pane on expanded landscape
 * windows, or two tabs on others. syncLayout() picks the layout, builds it on first use and keeps
 * the other one for switching back. In the wide layout agentCode_ and conversationId_ hold the
 * selection; the handlers change them and then call syncPane(), which brings the sidebar and the
 * pane into line. A language change discards both layouts and builds them again from these
 * members.
 */
#include "features/agent_center/presentation/pages/agent_center_page.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_provider_waits.h"
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/pages/agent_conversation_sidebar.h"
#include "features/agent_center/presentation/pages/agents_tab.h"
#include "features/agent_center/presentation/pages/conversations_tab.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/personal/domain/personal_texts.h"
#include "features/profile/presentation/personal_page.h"
#include "features/profile/presentation/profile_page_hooks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {

AgentCenterPage::AgentCenterPage(ProviderContainer& container, AgentCenterOptions options, QWidget* parent)
    : QWidget(parent),
      container_(container),
      initialTab_(std::clamp(options.initialTab, 0, 1)),
      agentCode_(std::move(options.agentCode)),
      conversationId_(std::move(options.conversationId)) {
    setObjectName(QStringLiteral("agent-center-page"));
    stack_ = new QStackedLayout(this);
    syncLayout();
}

AgentCenterPage::~AgentCenterPage() = default;

// Until the narrow layout exists there is no tab bar, and the tab it will open with is reported
// instead.
int AgentCenterPage::currentTab() const { return tabs_ ? tabs_->currentIndex() : initialTab_; }

// Makes a new button for each caller, because both layouts can exist at once and a widget has only
// one parent.
QWidget* AgentCenterPage::memoryButton() {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("agent-center-memory"));
    button->setAutoRaise(true);
    button->setIcon(verdaneGlyphIcon(agentGlyph::psychology, AppTheme::of(this)->scheme.onSurfaceVariant, 22));
    button->setToolTip(personalText(AppLocalizations::of(this), QStringLiteral("memory")));
    connect(button, &QToolButton::clicked, this, [this] {
        // The route's builder captures a copy of the page builder and the container itself, not
        // this page, so building the memory page does not go through the page pointer.
        ProviderContainer& container = container_;
        const PersonalPageBuilder build = *container.read(userMemoryPageProvider);
        tasks_.start(pushPersonalRoute(this, [build, &container] { return build(container); }));
    });
    return button;
}

bool AgentCenterPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The page is built before it is placed in the window and learns the window's language then:
    // both layouts are made again in it, keeping the open tab and the selected conversation.
    if (event->type() == QEvent::LocaleChange && !std::exchange(rebuildQueued_, true)) {
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            // Has to come before tabs_ is cleared: currentTab() reads the tab bar, and
            // buildNarrow() restores the tab from initialTab_.
            initialTab_ = currentTab();
            for (QWidget** root : {&wideRoot_, &narrowRoot_}) {
                if (*root) {
                    stack_->removeWidget(*root);
                    (*root)->deleteLater();
                    *root = nullptr;
                }
            }
            // These widgets belong to the roots being deleted. Clearing the pointers keeps
            // syncPane() from using them and makes it create a new chat page for the selection.
            sidebar_ = nullptr;
            pane_ = nullptr;
            wideAgents_ = nullptr;
            chat_ = nullptr;
            tabs_ = nullptr;
            syncLayout();
        });
    }
    return handled;
}

void AgentCenterPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncLayout();
}

void AgentCenterPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncLayout();
}

// Runs on construction, on every resize and on show, so it must stay cheap when nothing changes:
// the build functions return at once if their root exists.
void AgentCenterPage::syncLayout() {
    wide_ = AppAdaptiveLayout::isExpandedLandscape(this);
    if (wide_) {
        buildWide();
        stack_->setCurrentWidget(wideRoot_);
    } else {
        buildNarrow();
        stack_->setCurrentWidget(narrowRoot_);
    }
}

// Goes back when the router has a page to return to, and otherwise to "/verdane", for instance
// when this page was opened directly. Outside a RouterView it does nothing.
void AgentCenterPage::leave() {
    if (RouterView* view = RouterView::of(this)) {
        if (view->router().canPop()) {
            view->router().pop();
        } else {
            view->router().go(QStringLiteral("/verdane"));
        }
    }
}

void AgentCenterPage::buildWide() {
    if (wideRoot_) {
        return;
    }
    wideRoot_ = new QWidget(this);
    auto* column = new QVBoxLayout(wideRoot_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppRefreshAppBar(
        {.title = appInlineText(this, "智能体中心", "智能體中心", "Agent Center"),
         .refresh = [this] { return refreshWorkspace(); },
         .refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh"),
         .actions = {memoryButton()},
         .route = AppBarRoute{.offersDismissal = true, .maybeClose = [this] { leave(); }}},
        wideRoot_));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    sidebar_ = new AgentConversationSidebar(container_,
                                            {.agentsSelected = !agentCode_,
                                             .selectedConversationId = conversationId_,
                                             .onShowAgents = [this] { showAgents(); },
                                             .onSelectConversation = [this](const AiConversationSummary& s) { showConversation(s); }},
                                            wideRoot_);
    body->addWidget(sidebar_);
    // The liquid theme gets no dividing line between sidebar and pane.
    if (!AppTheme::of(this)->liquid()) {
        auto* divider = new QFrame(wideRoot_);
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedWidth(1);
        body->addWidget(divider);
    }
    auto* paneBox = new QWidget(wideRoot_);
    pane_ = new QStackedLayout(paneBox);
    wideAgents_ = new AgentsTab(container_, [this](const AiAgent& agent) { startConversation(agent); }, paneBox);
    pane_->addWidget(wideAgents_);
    body->addWidget(paneBox, 1);
    column->addLayout(body, 1);
    stack_->addWidget(wideRoot_);
    // Must come last: it uses sidebar_, pane_ and wideAgents_, and opens the chat at once if an
    // agent is already selected.
    syncPane();
}

void AgentCenterPage::buildNarrow() {
    if (narrowRoot_) {
        return;
    }
    narrowRoot_ = new QWidget(this);
    auto* column = new QVBoxLayout(narrowRoot_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("agent-center-tabs"));
    const auto scheme = AppTheme::of(this)->scheme;
    tabs_->addTab(verdaneGlyphIcon(smartToyCodePoint, scheme.onSurfaceVariant, 18), appInlineText(this, "智能体", "智能體", "Agents"));
    tabs_->addTab(verdaneGlyphIcon(agentGlyph::forum, scheme.onSurfaceVariant, 18),
                  appInlineText(this, "对话记录", "對話記錄", "Conversations"));
    tabs_->setExpanding(true);
    column->addWidget(new AppRefreshAppBar({.title = appInlineText(this, "智能体中心", "智能體中心", "Agent Center"),
                                            .actions = {memoryButton()},
                                            .tabBar = tabs_},
                                           narrowRoot_));
    auto* pagesBox = new QWidget(narrowRoot_);
    auto* pages = new QStackedLayout(pagesBox);
    // The pages are added in the order of the tabs, since the tab index is used directly as the
    // page index. Unlike the wide layout, this AgentsTab gets no handler for starting a
    // conversation, as there is no pane here to open it in.
    pages->addWidget(new AgentsTab(container_, {}, pagesBox));
    pages->addWidget(new ConversationsTab(container_, pagesBox));
    connect(tabs_, &QTabBar::currentChanged, pages, &QStackedLayout::setCurrentIndex);
    tabs_->setCurrentIndex(initialTab_);
    pages->setCurrentIndex(initialTab_);
    column->addWidget(pagesBox, 1);
    stack_->addWidget(narrowRoot_);
}

void AgentCenterPage::syncPane() {
    // Without the wide layout there is nothing to update; the selection stays in the members until
    // buildWide() applies it.
    if (!pane_) {
        return;
    }
    sidebar_->setSelection(!agentCode_, conversationId_);
    if (!agentCode_) {
        pane_->setCurrentWidget(wideAgents_);
        return;
    }
    AgentChatParameters parameters{.agentCode = *agentCode_,
                                   .conversationId = conversationId_,
                                   .embedded = true,
                                   .workspaceRefreshCount = refreshCount_};
    // Starts afresh with the same agent: only the conversation is dropped, and nothing happens if
    // none is selected. The handlers set a conversation only together with its agent, which the
    // dereference of agentCode_ relies on.
    const auto onNew = [this] {
        if (conversationId_) {
            conversationId_.reset();
            sidebar_->setSelection(!agentCode_, conversationId_);
            // chat_ is still null while the chat page's constructor runs, and the handler is
            // passed to that constructor.
            if (chat_) {
                AgentChatParameters same{.agentCode = *agentCode_, .embedded = true, .workspaceRefreshCount = refreshCount_};
                chat_->setParameters(same);
            }
        }
    };
    // One chat page is created and then reused: another agent or conversation reaches it as new
    // parameters, and it stays in the stack while the agents are shown.
    if (!chat_) {
        chat_ = new AgentChatPage(container_,
                                  {.parameters = parameters, .onShowAgents = [this] { showAgents(); }, .onNewConversation = onNew},
                                  pane_->parentWidget());
        pane_->addWidget(chat_);
    } else {
        chat_->setParameters(parameters);
    }
    pane_->setCurrentWidget(chat_);
}

void AgentCenterPage::startConversation(const AiAgent& agent) {
    agentCode_ = agent.agentCode;
    conversationId_.reset();
    syncPane();
}

void AgentCenterPage::showConversation(const AiConversationSummary& summary) {
    // A conversation tied to an inspiration opens at its own route, and the selection in this
    // workspace stays as it was.
    if (summary.inspirationId) {
        if (RouterView* view = RouterView::of(this)) {
            view->router().push(summary.location());
        }
        return;
    }
    agentCode_ = summary.agentCode;
    conversationId_ = summary.conversationId;
    syncPane();
}

void AgentCenterPage::showAgents() {
    agentCode_.reset();
    conversationId_.reset();
    syncPane();
}

QCoro::Task<> AgentCenterPage::refreshWorkspace() {
    // The raised count reaches an open chat page through the parameters syncPane() passes on, so
    // they differ from the last ones even with the same agent and conversation.
    ++refreshCount_;
    syncPane();
    ProviderContainer& container = container_;
    container.invalidate(courseChatAgentsProvider);
    container.invalidate(aiAgentsProvider);
    container.invalidate(chatAgentsProvider);
    container.invalidate(aiBillingOverviewProvider);
    aiConversationsProvider.invalidateAll(container);
    // The three reads are created after the invalidations, so they ask for renewed data, and
    // before the first wait. The refresh ends when both agent lists and the first page of
    // conversations have settled; the other invalidated providers are not waited for. After the
    // first wait no member is used.
    auto chat = readSettled(container, chatAgentsProvider);
    auto courses = readSettled(container, courseChatAgentsProvider);
    auto first = readSettled(container, aiConversationsProvider(1));
    co_await std::move(chat);
    co_await std::move(courses);
    co_await std::move(first);
}

}  // namespace verdane
