/*
 * Shows a fixed-width column with an entry for the agents above a list of past conversations. The
 * host owns the selection: clicks only report through the callbacks in params_, and setSelection
 * brings the new state back, after which the entry and the tiles are brought into line with it.
 * ConversationListView builds its rows through the tile factory given to it here, so the factory
 * and the list depend on each other. Menu and long-press choices end in handleAction, the edit
 * button in rename; both are coroutines that may outlive the sidebar and check a guard after
 * waiting.
 */
#include "features/agent_center/presentation/pages/agent_conversation_sidebar.h"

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
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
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

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The sidebar's tile: a press opens, a long press or a secondary click offers the actions.
class SidebarTile : public QWidget {
public:
    // onMenu receives a global position, ready for placing a popup. The three callbacks are called
    // without a null check, so each must be set.
    SidebarTile(std::function<void()> onTap, std::function<void(QPoint)> onMenu, std::function<void()> onLongPress,
                QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)), onMenu_(std::move(onMenu)), onLongPress_(std::move(onLongPress)) {
        longPress_.setSingleShot(true);
        // A press held for 500 ms counts as a long press; a release before that stops the timer
        // and can count as a tap.
        longPress_.setInterval(500);
        QObject::connect(&longPress_, &QTimer::timeout, this, [this] {
            // Clearing the flag before the callback keeps the release that ends a long press from
            // also opening the conversation.
            pressed_ = false;
            onLongPress_();
        });
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base handler is left out on purpose: it would ignore the event, and the widget would
    // then not get the matching release.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            pressed_ = true;
            longPress_.start();
        }
    }
    // A tap needs a left press still pending and a release inside the tile. Dragging off the tile
    // before letting go therefore cancels it, and the exchange resets the flag either way.
    void mouseReleaseEvent(QMouseEvent* event) override {
        longPress_.stop();
        if (event->button() == Qt::LeftButton && std::exchange(pressed_, false) && rect().contains(event->pos())) {
            onTap_();
        }
    }
    void contextMenuEvent(QContextMenuEvent* event) override { onMenu_(event->globalPos()); }
    void paintEvent(QPaintEvent*) override;

public:
    // Set once by the tile factory, before the first paint. Nothing repaints on a change, so a new
    // selection needs the rows to be rebuilt.
    bool selected = false;

private:
    std::function<void()> onTap_;
    std::function<void(QPoint)> onMenu_;
    std::function<void()> onLongPress_;
    QTimer longPress_;
    bool pressed_ = false;
};

void SidebarTile::paintEvent(QPaintEvent*) {
    if (!selected) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::of(this)->scheme.secondaryContainer);
    // The highlight is inset by 4 at the sides and 2 above and below: a tile of 300 by 68 gets a
    // rounded box of 292 by 64, which leaves a gap between neighbouring rows.
    painter.drawRoundedRect(rect().adjusted(4, 2, -4, -2), 12, 12);
}

}  // namespace

AgentConversationSidebar::AgentConversationSidebar(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    setObjectName(QStringLiteral("agent-conversation-sidebar"));
    setFixedWidth(kWidth);
    // Without this a child widget does not paint its background, and the window colour set in the
    // palette below would have no effect.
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
    connect(agents_, &QPushButton::clicked, this, [this] {
        // A checkable button flips its own state on every click. This puts it back to what params_
        // says, so the entry looks selected only once the host has confirmed it through
        // setSelection.
        syncEntry();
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
    // Called by the list for a conversation's row. It reads list_ for the agent's name, so it must
    // not run before list_ is assigned at the end of this constructor. The summary is captured by
    // value because the callbacks run long after this call.
    list.tile = [this](const AiConversationSummary& summary, QWidget* context) -> QWidget* {
        auto* tile = new SidebarTile(
            [this, summary] {
                if (params_.onSelectConversation) {
                    params_.onSelectConversation(summary);
                }
            },
            [this, summary, context](QPoint at) {
                auto choosing = showAppAdaptiveContextMenu(context, at, conversationActionItems(context, summary));
                // The choice arrives later, when the sidebar may already be destroyed; the pointer
                // is then null and the choice is dropped. An empty value is dropped as well.
                const QPointer<AgentConversationSidebar> self(this);
                std::move(choosing).then([self, summary](std::optional<QVariant> value) {
                    if (self && value) {
                        self->tasks_.start(self->handleAction(summary, value->toString()));
                    }
                });
            },
            [this, summary, context] {
                // The items are fetched up front and copied into the builder, so the sheet does
                // not depend on the tile's summary.
                const QList<AppAdaptivePopupMenuItem> items = conversationActionItems(context, summary);
                auto choosing = showAppAdaptiveModalBottomSheet(context, [items] {
                    auto* sheet = new QWidget;
                    auto* rows = new QVBoxLayout(sheet);
                    for (const AppAdaptivePopupMenuItem& item : items) {
                        auto* button = new QPushButton(appMenuItemAccessibleName(item, nullptr), sheet);
                        button->setFlat(true);
                        button->setEnabled(item.enabled);
                        const QVariant value = item.value;
                        // Closing the sheet with the item's value makes that value the result
                        // which the continuation below receives, so the sheet and the context menu
                        // lead to the same handleAction.
                        QObject::connect(button, &QPushButton::clicked, sheet, [sheet, value] { closeAppDialog(sheet, value); });
                        rows->addWidget(button);
                    }
                    return sheet;
                });
                const QPointer<AgentConversationSidebar> self(this);
                std::move(choosing).then([self, summary](std::optional<QVariant> value) {
                    if (self && value) {
                        self->tasks_.start(self->handleAction(summary, value->toString()));
                    }
                });
            },
            context);
        tile->setObjectName(QStringLiteral("sidebar-conversation-") + summary.conversationId);
        // With no selected conversation the optional is empty and equals no id, so no tile is
        // highlighted.
        tile->selected = params_.selectedConversationId == summary.conversationId;
        tile->setMinimumHeight(68);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 6, 4, 6);
        row->addWidget(new AiAgentIcon({.agentCode = summary.agentCode}, 22, std::nullopt, tile), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        auto* title = agentLabel(summary.title, AppTextStyle::bodyMedium, tile, false, QFont::DemiBold);
        // Titles stay on one line, so a long one does not make its row taller than the others.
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
        rename->setToolTip(conversationRenameText(context));
        // The explicit this-> is needed because the local button named rename hides the method of
        // the same name.
        connect(rename, &QToolButton::clicked, this, [this, summary] { tasks_.start(this->rename(summary)); });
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

// Takes the host's selection. The comparison must come before the new id is moved into params_.
// Rows are rebuilt only when the id differs, since a tile reads its highlight when it is built;
// switching just the agents entry leaves the list alone.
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

// Carries out "archive" or "delete" and ignores any other value. Each branch only prepares the
// change and its success text; running it, reporting failure and refreshing are shared below. The
// arguments are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<> AgentConversationSidebar::handleAction(AiConversationSummary summary, QString value) {
    const auto self = guardOf(this);
    // Taken before the first wait, so the steps after it can reach the container without touching
    // a sidebar that may be gone.
    ProviderContainer& container = container_;
    const QString id = summary.conversationId;
    QString success;
    std::function<QCoro::Task<>()> change;
    if (value == u"archive") {
        // This is the state to reach, not the present one: an active conversation gives true and
        // the text "Conversation archived", an archived one gives false and "Conversation
        // restored".
        const bool archived = !summary.isArchived();
        change = [&container, id, archived] { return setAiConversationArchived(container, id, archived); };
        success = archived ? appInlineText(this, "对话已归档", "對話已封存", "Conversation archived")
                           : appInlineText(this, "对话已恢复", "對話已還原", "Conversation restored");
    } else if (value == u"delete") {
        auto asking = confirmConversationDelete(this, summary.title);
        const bool confirmed = co_await std::move(asking);
        // The sidebar can disappear while the question is open, so the guard is tested before any
        // member is used again.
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
        // A failed change leaves the lists as they are and the selection untouched; the error is
        // shown only if the sidebar still exists.
        if (self) {
            diagnosticErrorSnackBar(this, ErrorObject(std::current_exception()),
                                    {.backgroundColor = AppTheme::of(this)->scheme.error});
        }
        co_return;
    }
    // Done before the guard check on purpose: the change has already happened, so the conversation
    // lists must be read again even when this sidebar is gone.
    aiConversationsProvider.invalidateAll(container);
    if (!self) {
        co_return;
    }
    // If the conversation just archived, restored or deleted is the one selected, the host is
    // asked to go back to the agents. A change to another conversation leaves the selection as it
    // is.
    if (params_.selectedConversationId == id && params_.onShowAgents) {
        params_.onShowAgents();
    }
    RefreshSnackBar::show(this, success, std::chrono::milliseconds(4000));
}

// Asks for a new title, starting from the present one, and ends without a change when none is
// returned. Unlike handleAction it leaves running the change and its success text to the list's
// runChange.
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
    // The closure holds the container reference and copies of the strings, not the sidebar, so it
    // stays valid if the sidebar is destroyed while the change runs.
    auto running = list_->runChange([&container, id, newTitle] { return renameAiConversation(container, id, newTitle); },
                                    appInlineText(this, "对话名称已更新", "對話名稱已更新", "Conversation renamed"));
    co_await std::move(running);
}

}  // namespace verdane
