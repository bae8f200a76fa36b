/*
 * Shows the user's conversations as painted cards in a paged list and carries out what their menus
 * offer. The painter callbacks turn each type-erased list item back into an AiConversationSummary.
 * A tap goes to the router, while the menu button starts openMenu(), which waits for a choice and
 * passes it to rename(), setArchived() or remove(). Those three hand their request to the list's
 * runChange() together with the success text. The coroutines take the summary by value, because
 * the list's own copy can be replaced while a menu or dialog is open.
 */
#include "features/agent_center/presentation/pages/conversations_tab.h"

#include "core/di/guard.h"
#include "core/localization/ai_date_time.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/menus/menu_metrics.h"
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/conversation_actions.h"
#include "features/agent_center/application/conversation_paging.h"
#include "features/agent_center/presentation/pages/conversation_list_view.h"
#include "features/agent_center/presentation/pages/conversation_menu_items.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_lookup.h"
#include "features/agent_center/presentation/widgets/conversation_card_painter.h"
#include "features/agent_center/presentation/widgets/conversation_dialogs.h"

#include <QPainter>
#include <QVBoxLayout>

namespace verdane {

ConversationsTab::ConversationsTab(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("conversations-tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The icon lookup comes first because the card painter's last callback reads it. Its repaint
    // callback can be called before the list exists, hence the test of list_.
    icons_ = std::make_unique<AiAgentIconLookup>(container_, [this] {
        if (list_) {
            list_->view()->viewport()->update();
        }
    });
    // Shared ownership lets the row callbacks below hold the painter themselves. The text and icon
    // callbacks given to it still capture the tab, so they must not run once the tab's members are
    // gone.
    cards_ = std::make_shared<ConversationCardPainter>(
        this,
        [this](const AiConversationSummary& summary) {
            // The first line reads like "Agent name · date", and an archived conversation gets a
            // second line. Until list_ is assigned the bare agent code stands in for the name. A
            // change in the number of lines changes what the card's height has to hold.
            QString subtitle = (list_ ? list_->agentName(summary.agentCode) : summary.agentCode) + QStringLiteral(" · ") +
                               formatAiDateTime(AppLocalizations::of(this), summary.updatedAt);
            if (summary.isArchived()) {
                subtitle += QLatin1Char('\n') + appInlineText(this, "已归档", "已封存", "Archived");
            }
            return ConversationCardTexts{.title = summary.title, .subtitle = subtitle};
        },
        [this](const QString& agentCode) { return icons_->shown(agentCode); });
    // The cast gives a reference into the list's item without copying it, so the result lasts no
    // longer than that item. An item of another type would throw std::bad_any_cast.
    const auto summaryOf = [](const std::any& item) -> const AiConversationSummary& {
        return std::any_cast<const AiConversationSummary&>(item);
    };
    ConversationListView::Params params;
    // Height, painting, menu target and spoken text go to the same painter with the same summary,
    // which keeps the hit area of the menu button in line with what is drawn. Only the two
    // activating callbacks need the tab itself.
    params.painter = {
        .height = [cards = cards_, summaryOf](const std::any& item, int width,
                                              const QWidget*) { return cards->height(summaryOf(item), width); },
        .paint = [cards = cards_, summaryOf](
                     QPainter& painter, const std::any& item,
                     const PagedListRowState& row) { cards->paint(painter, summaryOf(item), row); },
        .activate = [this, summaryOf](const std::any& item, std::optional<QPoint>) { open(summaryOf(item)); },
        .targets = [cards = cards_, summaryOf](const std::any& item, const QRect& row,
                                               const QWidget*) { return QList{cards->menu(summaryOf(item), row)}; },
        .activateTarget =
            [this, summaryOf](const std::any& item, const PagedListRowTarget& target) {
                // The task belongs to tasks_, since this callback cannot wait for the menu. The
                // rectangle is copied into the coroutine, still in viewport coordinates.
                tasks_.start(openMenu(summaryOf(item), target.rect));
            },
        .accessibleText = [cards = cards_, summaryOf](const std::any& item,
                                                      const QWidget*) { return cards->spoken(summaryOf(item)); }};
    params.forgetRows = [cards = cards_] { cards->forget(); };
    // Texts and colours come from the context widget handed in, not from the tab, so this builder
    // captures nothing and can run while the list is still being constructed.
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
    // params is moved from here, so every callback has to be set before this line.
    list_ = new ConversationListView(container_, std::move(params), this);
    column->addWidget(list_);
    // The cards' icons follow the catalogue entries of the agents they show.
    connect(list_->paging(), &ConversationPaging::changed, this, [this] {
        // Runs on each paging change over the filtered rows, so agents that come in with a new
        // page or another filter get their icons followed too. Several conversations of one agent
        // pass the same code repeatedly.
        for (const AiConversationSummary& summary : list_->paging()->view().filtered) {
            icons_->follow(summary.agentCode);
        }
    });
    // A pull marks both agent catalogues as outdated and then returns the paging's own refresh, so
    // the gesture is tied to the conversations and not to the catalogues.
    new AppPullToRefresh(list_->view(), [this] {
        ConversationPaging* paging = list_->paging();
        container_.invalidate(aiAgentsProvider);
        container_.invalidate(chatAgentsProvider);
        return paging->refresh();
    });
}

// The list's painter reads the tab's icon lookup: the list goes before the members do.
ConversationsTab::~ConversationsTab() { delete list_; }

// Outside a RouterView there is no router to push to, and the tap does nothing.
void ConversationsTab::open(const AiConversationSummary& summary) {
    if (RouterView* view = RouterView::of(this)) {
        view->router().push(summary.location());
    }
}

// Works for one menu at a time: it waits for the choice, then for the action chosen, so the task
// lasts until the change has been run.
QCoro::Task<> ConversationsTab::openMenu(AiConversationSummary summary, QRect button) {
    const auto self = guardOf(this);
    // QRect's right and bottom edges lie one pixel inside, which the added 1 makes up for. A
    // button at (300, 10) sized 40 by 40 has its bottom at 49, so the menu starts at y 50; its
    // right is 339, so the glass menu starts at x 340 plus kMenuPadding.
    const QWidget* viewport = list_->view()->viewport();
    // Where the menu button would open its menu: under it, or on the glass family beside its top end.
    const QPoint anchor = AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass
                              ? viewport->mapToGlobal(button.topRight() + QPoint(1 + kMenuPadding, kMenuPadding))
                              : viewport->mapToGlobal(button.bottomLeft() + QPoint(0, 1));
    auto choosing = showAppAdaptiveContextMenu(
        this, anchor,
        QList<AppAdaptivePopupMenuItem>{appMenuItem(QStringLiteral("rename"), conversationRenameText(this), VerdaneIcon{agentGlyph::edit})} +
            conversationActionItems(this, summary));
    const std::optional<QVariant> value = co_await std::move(choosing);
    // The tab may have been destroyed while the menu was open, so self is tested before any member
    // is used. An empty value means that nothing was chosen.
    if (!self || !value) {
        co_return;
    }
    // The ids must match those of the items: "rename" is set just above, the other two come from
    // conversationActionItems(). An unknown id ends the task without a change.
    const QString chosen = value->toString();
    if (chosen == u"rename") {
        auto renaming = rename(summary);
        co_await std::move(renaming);
    } else if (chosen == u"archive") {
        // The new state is the opposite of the one the summary had when the menu opened, matching
        // the item the user saw.
        auto archiving = setArchived(summary, !summary.isArchived());
        co_await std::move(archiving);
    } else if (chosen == u"delete") {
        auto removing = remove(summary);
        co_await std::move(removing);
    }
}

QCoro::Task<> ConversationsTab::rename(AiConversationSummary summary) {
    const auto self = guardOf(this);
    auto asking = askConversationTitle(this, summary.title);
    const std::optional<QString> title = co_await std::move(asking);
    if (!self || !title) {
        co_return;
    }
    // The request captures the container and copies of the strings, not the tab, so it does not
    // depend on this widget once it runs. The container has to outlive it.
    ProviderContainer& container = container_;
    const QString newTitle = *title;
    const QString id = summary.conversationId;
    auto running = list_->runChange([&container, id, newTitle] { return renameAiConversation(container, id, newTitle); },
                                    appInlineText(this, "对话名称已更新", "對話名稱已更新", "Conversation renamed"));
    co_await std::move(running);
}

// There is no question to wait for first, so no guard is needed: the tab's members are used before
// the one suspension and not after it. The message follows the requested state, so `archived` true
// reports an archived conversation.
QCoro::Task<> ConversationsTab::setArchived(AiConversationSummary summary, bool archived) {
    ProviderContainer& container = container_;
    const QString id = summary.conversationId;
    auto running = list_->runChange([&container, id, archived] { return setAiConversationArchived(container, id, archived); },
                                    archived ? appInlineText(this, "对话已归档", "對話已封存", "Conversation archived")
                                             : appInlineText(this, "对话已恢复", "對話已還原", "Conversation restored"));
    co_await std::move(running);
}

// Deletes after a confirmation. Unlike the other two changes, the request needs the agent's code
// as well as the conversation's id.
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

}  // namespace verdane
