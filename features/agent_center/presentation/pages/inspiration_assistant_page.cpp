/*
 * Shows the assistants and the conversation history on two tabs, both rebuilt in full from
 * provider state by render(). follow() subscribes to the assistants and to history pages 1 to
 * pageCount_, and a change there reaches render() through renderLater(), which merges several
 * changes into one pass. Tapping a card runs open(), which waits for the chat page to close and
 * then invalidates the history, so the subscriptions bring in the new rows. Code that changes
 * pageCount_ must call follow() before render(), or the pages shown and the pages listened to
 * differ.
 */
#include "features/agent_center/presentation/pages/inspiration_assistant_page.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/topic_texts.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Used when an assistant has no icon key at all; a key that is present but empty is passed on as
// it is.
const QString kAssistantRobotKey = QStringLiteral("material-symbols:smart_toy");

// The refresh does not wait for the new values: each tab shows its reload itself.
QCoro::Task<> alreadyDone() { co_return; }

// Only a JSON true counts. A missing key, a null, a 1 or the string "true" all give false, so an
// incomplete policy adds no line to the card.
bool policyFlag(const Json& policy, const char* key) {
    const auto found = policy.find(key);
    return found != policy.end() && found->is_boolean() && found->get<bool>();
}

// The area takes ownership of the content and, being resizable, gives it the viewport's width so
// that labels wrap instead of scrolling sideways. With a null parent the caller has to place the
// area in a layout.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

// Builds the card both tabs use. The leading widget gets its parent through the layout, and each
// extra line is cut to one text line, so a long description cannot stretch the card.
QWidget* listTile(QWidget* leading, const QString& title, const QStringList& lines, std::function<void()> onTap,
                  const QString& name, QWidget* parent) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(leading, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(agentLabel(title, AppTextStyle::titleSmall, content));
    for (const QString& line : lines) {
        auto* label = agentLabel(line, AppTextStyle::bodySmall, content, true);
        limitLines(label, 1);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    QWidget* card = agentTappableCard(content, std::move(onTap), parent);
    card->setObjectName(name);
    return card;
}

}  // namespace

InspirationAssistantPage::InspirationAssistantPage(ProviderContainer& container, int initialTab, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("inspiration-assistant-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tabs have to exist before appBar() runs, because it sets the texts of tabs 0 and 1 and
    // hands the tab bar to the app bar. They start empty as the language is applied there.
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("inspiration-assistant-tabs"));
    tabs_->addTab(QString());
    tabs_->addTab(QString());
    tabs_->setExpanding(true);
    bar_ = appBar();
    column->addWidget(bar_);
    auto* pagesBox = new QWidget;
    auto* pages = new QStackedLayout(pagesBox);
    assistants_ = new QWidget;
    new QVBoxLayout(assistants_);
    assistants_->layout()->setContentsMargins(0, 0, 0, 0);
    history_ = new QWidget;
    new QVBoxLayout(history_);
    history_->layout()->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(assistants_);
    pages->addWidget(history_);
    connect(tabs_, &QTabBar::currentChanged, pages, &QStackedLayout::setCurrentIndex);
    // An index out of range is pulled in: -1 opens the assistants, 5 the history. A tab bar
    // already at 0 sends no signal for 0, so the pages are also set directly and both agree
    // whichever tab is asked for.
    const int tab = std::clamp(initialTab, 0, 1);
    tabs_->setCurrentIndex(tab);
    pages->setCurrentIndex(tab);
    column->addWidget(new AdaptiveContentFrame(pagesBox, 1000, this), 1);
    // Listening starts before the first render reads the providers, so a change that comes while
    // they load has a listener.
    follow();
    render();
}

InspirationAssistantPage::~InspirationAssistantPage() = default;

// Makes a new bar around the existing tabs_, so the chosen tab and its connection to the pages
// survive a change of language.
QWidget* InspirationAssistantPage::appBar() {
    const AppLocalizations texts = AppLocalizations::of(this);
    tabs_->setTabText(0, inspirationAssistantText(texts, QStringLiteral("assistants")));
    tabs_->setTabText(1, inspirationAssistantText(texts, QStringLiteral("history")));
    return new AppRefreshAppBar({.title = inspirationAssistantText(texts, QStringLiteral("title")),
                                 .refresh = [this] {
                                     refresh();
                                     return alreadyDone();
                                 },
                                 .refreshTooltip = inspirationAssistantText(texts, QStringLiteral("refresh")),
                                 .tabBar = tabs_},
                                this);
}

bool InspirationAssistantPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Made before it is placed in the window, the page learns the window's language then.
    if (event->type() == QEvent::LocaleChange && bar_) {
        // The new bar receives tabs_ before the old one is removed. replaceWidget() hands back the
        // old layout item, which the caller must delete, while the old bar itself goes later
        // because an event is still being handled.
        QWidget* old = bar_;
        bar_ = appBar();
        delete layout()->replaceWidget(old, bar_);
        old->deleteLater();
        renderLater();
    }
    return handled;
}

// Starts from nothing each time, so no page is listened to twice and pages beyond pageCount_ are
// dropped. With a pageCount_ of 3 there are four subscriptions: the assistants and pages 1 to 3.
void InspirationAssistantPage::follow() {
    subscriptions_.clear();
    const auto changed = [this] { renderLater(); };
    subscriptions_.push_back(container_.listen(inspirationAssistantsProvider, changed));
    for (qint64 page = 1; page <= pageCount_; ++page) {
        subscriptions_.push_back(container_.listen(inspirationConversationsProvider(page), changed));
    }
}

// The first call queues a render for the next turn of the event loop and later calls return until
// it runs, so three pages arriving together cause one rebuild. The timer is bound to the page and
// lapses with it.
void InspirationAssistantPage::renderLater() {
    if (std::exchange(queued_, true)) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so that a change raised by render() itself can queue another
        // pass.
        queued_ = false;
        render();
    });
}

void InspirationAssistantPage::render() {
    for (QWidget* holder : {assistants_, history_}) {
        while (QLayoutItem* item = holder->layout()->takeAt(0)) {
            if (item->widget()) {
                // A render can start from a click inside these widgets, as the "more" button does
                // through loadMore(), so they are deleted after the signal has returned. The
                // layout item is no QObject and can go at once.
                item->widget()->deleteLater();
            }
            delete item;
        }
    }
    assistants_->layout()->addWidget(renderAssistants());
    history_->layout()->addWidget(renderHistory());
}

// The order of the tests decides what is seen: the placeholder appears only for a first load, an
// error replaces the list even if an older value exists, and a reload with a value keeps showing
// the list.
QWidget* InspirationAssistantPage::renderAssistants() {
    const AsyncValue<AiAgentList>& value = container_.read(inspirationAssistantsProvider)->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    if (value.isLoading() && !value.hasValue()) {
        auto* box = new QWidget;
        new QVBoxLayout(box);
        box->layout()->addWidget(new QuietReadPlaceholder(box));
        return box;
    }
    if (value.hasError()) {
        return new AiAgentErrorView(value.error(), [this] { refresh(); });
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    if (value.value().isEmpty()) {
        column->addWidget(agentLabel(inspirationAssistantText(texts, QStringLiteral("empty")), AppTextStyle::bodyMedium,
                                     content, true));
    }
    for (const AiAgent& agent : value.value()) {
        // The lines follow a fixed order and end with the price, which is added in every case. An
        // assistant without a description but with memory and personal tools gets three: memory,
        // tools, price.
        QStringList lines;
        if (agent.description && !agent.description->isEmpty()) {
            lines.append(*agent.description);
        }
        if (policyFlag(agent.inspirationPolicy, "includeProfile")) {
            lines.append(inspirationAssistantText(texts, QStringLiteral("profile")));
        }
        if (policyFlag(agent.inspirationPolicy, "includeMemory")) {
            lines.append(inspirationAssistantText(texts, QStringLiteral("memory")));
        }
        if (agent.personalToolsEnabled) {
            lines.append(inspirationAssistantText(texts, QStringLiteral("tools")));
        }
        lines.append(aiAgentPriceSummary(texts, agent));
        // The code is copied for the tap, because the agent belongs to provider state that a
        // reload can replace while the card is still there. Passing no conversation id starts a
        // new conversation.
        const QString code = agent.agentCode;
        column->addWidget(listTile(
            new AiAgentAvatar({.agentCode = code,
                               .iconKey = agent.iconKey.value_or(kAssistantRobotKey),
                               .iconColor = agent.iconColor,
                               .emoji = agent.iconEmoji},
                              false, 40),
            agent.displayName, lines, [this, code] { tasks_.start(open(code, std::nullopt)); },
            QStringLiteral("inspiration-assistant-") + code, content));
    }
    column->addStretch(1);
    QScrollArea* area = scrolling(content, nullptr);
    new AppPullToRefresh(area, [this] {
        refresh();
        return alreadyDone();
    });
    return area;
}

// Joins the loaded pages into one list. A page that failed or is still loading shows its error or
// placeholder at its own place, and the other pages keep their rows.
QWidget* InspirationAssistantPage::renderHistory() {
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    bool lastHasMore = false;
    for (qint64 page = 1; page <= pageCount_; ++page) {
        const AsyncValue<AiConversationPage>& value = container_.read(inspirationConversationsProvider(page))->state();
        // Reset for each page, so after the loop it speaks for the last page alone. If page 1 has
        // more but page 2 is still loading, it ends false and the "more" button stays away until
        // page 2 arrives.
        lastHasMore = false;
        if (value.hasError()) {
            column->addWidget(new AiAgentErrorView(value.error(), [this] { refresh(); }, content));
            continue;
        }
        if (!value.hasValue()) {
            column->addWidget(new QuietReadPlaceholder(content), 0, Qt::AlignCenter);
            continue;
        }
        const AiConversationPage& shown = value.value();
        lastHasMore = !shown.last;
        // The empty notice belongs to a history with nothing in it. An empty page 2 after a filled
        // page 1 adds no rows and no notice.
        if (shown.content.isEmpty() && pageCount_ == 1) {
            auto* empty = agentLabel(inspirationAssistantText(texts, QStringLiteral("emptyHistory")), AppTextStyle::bodyMedium,
                                     content, true);
            empty->setObjectName(QStringLiteral("inspiration-history-empty"));
            column->addWidget(empty);
        }
        for (const AiConversationSummary& summary : shown.content) {
            // The name is looked up per conversation, and the agent's code is shown while the
            // agent is unknown or not loaded.
            const AiAgent* agent = container_.read(aiAgentProvider(summary.agentCode))->state().valueOrNull();
            QString line = agent ? agent->displayName : summary.agentCode;
            // The date is taken after the change to local time: an update at 23:30 UTC on 1 May
            // shows as 2 May in UTC+8. Without a time the line holds the name alone.
            if (summary.updatedAt) {
                line += QStringLiteral(" · ") +
                        texts.locale().toQLocale().toString(summary.updatedAt->toLocalTime().date(), QLocale::ShortFormat);
            }
            const QString code = summary.agentCode;
            const QString id = summary.conversationId;
            column->addWidget(listTile(
                new AiAgentAvatar({.agentCode = code}, false, 40),
                summary.title.isEmpty() ? inspirationAssistantText(texts, QStringLiteral("untitled")) : summary.title,
                {line}, [this, code, id] { tasks_.start(open(code, id)); },
                QStringLiteral("inspiration-conversation-") + id, content));
        }
    }
    if (lastHasMore) {
        auto* more = new QPushButton(inspirationAssistantText(texts, QStringLiteral("more")), content);
        more->setObjectName(QStringLiteral("inspiration-history-more"));
        more->setFlat(true);
        connect(more, &QPushButton::clicked, this, [this] { loadMore(); });
        column->addWidget(more, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    QScrollArea* area = scrolling(content, nullptr);
    new AppPullToRefresh(area, [this] {
        refresh();
        return alreadyDone();
    });
    return area;
}

// Going from one page to two subscribes to page 2 and renders at once, so its placeholder appears
// below page 1. When the page arrives, its subscription triggers the render that fills it in.
void InspirationAssistantPage::loadMore() {
    ++pageCount_;
    follow();
    render();
}

// Every history page is invalidated, not just those on show, so a later loadMore() does not bring
// back old rows. The list shrinks to page 1 again, and follow() drops the listeners of the others.
void InspirationAssistantPage::refresh() {
    container_.invalidate(aiAgentsProvider);
    inspirationConversationsProvider.invalidateAll(container_);
    pageCount_ = 1;
    follow();
    render();
}

// The arguments are taken by value because the coroutine outlives the tap that started it. The
// page factory captures the container reference and not `this`.
QCoro::Task<> InspirationAssistantPage::open(QString agentCode, std::optional<QString> conversationId) {
    const auto self = guardOf(this);
    ProviderContainer& container = container_;
    auto pushed = pushAppPage(this, [&container, agentCode, conversationId] {
        return new AgentChatPage(container, {.parameters = {.agentCode = agentCode,
                                                            .conversationId = conversationId,
                                                            .fromInspirationAssistant = true}});
    });
    co_await std::move(pushed);
    // The chat may have added or renamed a conversation, so the history is reloaded. pageCount_
    // stays as it was: a user who had three pages open gets three pages back.
    if (self) {
        inspirationConversationsProvider.invalidateAll(container);
    }
}

}  // namespace verdane
