/*
 * Builds the agent catalogue as one scrollable column and rebuilds it whole when something it
 * shows may have changed. Provider changes, a language change and a new column count lead to
 * renderLater(), which folds a burst of triggers into one render() on a later turn of the event
 * loop. render() reads the providers afresh, lays out points, course section and agent grid, or
 * else an error or waiting view, and swaps the result into the scroll area. It also sets columns_,
 * which resizeEvent() compares against. A tapped card goes to tap(), which checks the membership
 * level before it starts anything.
 */
#include "features/agent_center/presentation/pages/agents_tab.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_center/application/ai_provider_waits.h"
#include "features/agent_center/domain/agent_view_rules.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/agent_center/presentation/widgets/course_agents_section.h"
#include "features/agent_center/presentation/widgets/scrolled_content_frame.h"
#include "features/personal/domain/personal_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Stands in for the icon key of an agent that has none of its own, so the avatar gets a key in
// either case.
const QString kAgentsRobotKey = QStringLiteral("material-symbols:smart_toy");

// Fills the column from the branch that whenCached picks: the amounts, a failure text or a waiting
// text. The lambdas capture locals by reference, so they have to run before this function returns.
// The zeros they return are not used.
QWidget* balanceCard(const AsyncValue<AiBalanceOverview>& value, QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("agent-balance-card"));
    auto* row = new QHBoxLayout(card);
    row->addWidget(agentGlyphLabel(agentGlyph::wallet, 28, card), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    const AppLocalizations texts = AppLocalizations::of(parent);
    whenCached(
        value,
        [&](const AiBalanceOverview& balance) {
            auto* first = agentLabel(texts.pick(QStringLiteral("AI 可用点数 "), QStringLiteral("AI 可用點數 "),
                                                QStringLiteral("AI points available: ")) +
                                         formatAiAmount(balance.availableBalance),
                                     AppTextStyle::titleMedium, card, false, QFont::Bold);
            first->setObjectName(QStringLiteral("agent-balance-available"));
            column->addWidget(first);
            // The second line needs a reservation above zero; at exactly 0 the card keeps its
            // single line. The total and the reserved amount are printed as delivered, and nothing
            // is subtracted here to reach the available amount.
            if (balance.reservedBalance > 0) {
                const QString total = formatAiAmount(balance.balance);
                const QString reserved = formatAiAmount(balance.reservedBalance);
                auto* second = agentLabel(
                    texts.pick(QStringLiteral("总余额 ") + total + QStringLiteral("，生成中暂占 ") + reserved,
                               QStringLiteral("總餘額 ") + total + QStringLiteral("，生成中暫佔 ") + reserved,
                               QStringLiteral("Balance ") + total + QStringLiteral("; ") + reserved +
                                   QStringLiteral(" reserved for generation")),
                    AppTextStyle::bodySmall, card, true);
                second->setObjectName(QStringLiteral("agent-balance-reserved"));
                column->addWidget(second);
            }
            return 0;
        },
        [&](const std::exception_ptr&) {
            column->addWidget(agentLabel(texts.pick(QStringLiteral("暂时无法读取 AI 可用点数"),
                                                    QStringLiteral("暫時無法讀取 AI 可用點數"),
                                                    QStringLiteral("Unable to load available AI points")),
                                         AppTextStyle::bodyMedium, card, true));
            return 0;
        },
        [&] {
            column->addWidget(agentLabel(texts.pick(QStringLiteral("正在读取 AI 可用点数…"),
                                                    QStringLiteral("正在讀取 AI 可用點數…"),
                                                    QStringLiteral("Loading available AI points…")),
                                         AppTextStyle::bodyMedium, card, true));
            return 0;
        });
    row->addLayout(column, 1);
    // The empty callback makes this a card without a tap action; it shares the frame of the agent
    // cards but does nothing itself.
    return agentTappableCard(card, {}, parent);
}

// Icon, heading and body are centred below one another. The name is set on the inner widget, not
// on the card wrapped around it, so a lookup by that name finds the content.
QWidget* emptyCard(char32_t icon, const QString& title, const QString& body, const QString& name, QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setObjectName(name);
    auto* column = new QVBoxLayout(card);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(agentGlyphLabel(icon, 52, card, AppTheme::of(parent)->scheme.outline), 0, Qt::AlignHCenter);
    auto* heading = agentLabel(title, AppTextStyle::titleMedium, card);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = agentLabel(body, AppTextStyle::bodyMedium, card, true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return agentTappableCard(card, {}, parent);
}

// One agent card; every card reserves the same height, so that cards side by side line up.
QWidget* agentCard(const AiAgent& agent, bool locked, std::function<void()> onTap, QWidget* parent) {
    // The texts are looked up from the parent, because the content widget made next has no parent
    // until agentTappableCard takes it.
    const AppLocalizations texts = AppLocalizations::of(parent);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* avatar = new AiAgentAvatar({.agentCode = agent.agentCode,
                                      .iconKey = agent.iconKey.value_or(kAgentsRobotKey),
                                      .iconColor = agent.iconColor,
                                      .emoji = agent.iconEmoji},
                                     locked, 40, content);
    avatar->setObjectName(QStringLiteral("agent-icon-") + agent.agentCode);
    head->addWidget(avatar, 0, Qt::AlignTop);
    auto* name = agentLabel(agent.displayName, AppTextStyle::titleMedium, content, false, QFont::Bold);
    // Room for two lines of the name, but at least 44: a line spacing of 20 gives 44, one of 26
    // gives 52. The height is fixed, so a one-line name takes the same space as a two-line one,
    // and a name of three lines would be cut.
    const int nameLine = QFontMetrics(name->font()).lineSpacing();
    name->setFixedHeight(std::max(44, nameLine * 2));
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->addWidget(name, 1);
    head->addWidget(agentGlyphLabel(chevronRightCodePoint, 20, content), 0, Qt::AlignVCenter);
    column->addLayout(head);
    QString description;
    // The tools note takes the first line of the description. As the label below is three lines
    // high, an agent with tools has two lines left for its own text when the note fits on one.
    if (agent.personalToolsEnabled) {
        description = personalText(texts, QStringLiteral("tools")) + QLatin1Char('\n');
    }
    description += agent.description.value_or(QString());
    auto* text = agentLabel(description, AppTextStyle::bodyMedium, content, true);
    text->setObjectName(QStringLiteral("agent-description-") + agent.agentCode);
    // Fixed at three lines even for an empty description; with a line spacing of 20 that is 60
    // pixels. Without this, cards in one grid row would place their chips at different heights.
    text->setFixedHeight(QFontMetrics(text->font()).lineSpacing() * 3);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(text);
    // Height of a chip line: the label's line spacing, at least 15, plus 10. A spacing of 12 gives
    // 25 and one of 18 gives 28. Both chip rows use it as their minimum.
    const int chipRow = std::max(15, QFontMetrics(appTextFont(content, AppTextStyle::labelMedium)).lineSpacing()) + 10;
    auto* price = new AiAgentInfoChip(agentGlyph::toll, aiPriceSummary(texts, agent.billingPolicy), content);
    auto* priceRow = new QWidget(content);
    priceRow->setMinimumHeight(chipRow);
    auto* priceLayout = new QHBoxLayout(priceRow);
    priceLayout->setContentsMargins(0, 0, 0, 0);
    priceLayout->addWidget(price);
    priceLayout->addStretch(1);
    column->addWidget(priceRow);
    // This row is added even when the agent has neither a required level nor a turn limit. Its
    // minimum height then keeps the empty space, so that the card is as high as its neighbours.
    auto* needs = new QWidget(content);
    needs->setMinimumHeight(chipRow);
    auto* needsLayout = new QHBoxLayout(needs);
    needsLayout->setContentsMargins(0, 0, 0, 0);
    needsLayout->setSpacing(8);
    if (agent.requiredVipLevel > 0) {
        needsLayout->addWidget(new AiAgentInfoChip(agentGlyph::premium, requiredLevelText(parent, agent.requiredVipLevel), needs));
    }
    if (agent.maxConversationRounds) {
        needsLayout->addWidget(new AiAgentInfoChip(agentGlyph::forum, turnLimitText(parent, *agent.maxConversationRounds), needs));
    }
    needsLayout->addStretch(1);
    column->addWidget(needs);
    QWidget* card = agentTappableCard(content, std::move(onTap), parent);
    card->setObjectName(QStringLiteral("agent-card-") + agent.agentCode);
    return card;
}

}  // namespace

// The three subscriptions share one callback, so it does not matter which provider changed. The
// first render() runs at once and may see a width from before the layout; resizeEvent() then asks
// for another when the column count turns out different.
AgentsTab::AgentsTab(ProviderContainer& container, StartCallback onStart, QWidget* parent)
    : QWidget(parent), container_(container), onStart_(std::move(onStart)) {
    setObjectName(QStringLiteral("agents-tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    outer->addWidget(area_);
    new AppPullToRefresh(area_, [this] { return refresh(); });
    const auto follow = [this] { renderLater(); };
    subscriptions_.push_back(container_.listen(chatAgentsProvider, follow));
    subscriptions_.push_back(container_.listen(availableCourseChatAgentsProvider, follow));
    subscriptions_.push_back(container_.listen(aiBillingOverviewProvider, follow));
    render();
}

AgentsTab::~AgentsTab() = default;

// Merges requests: the first sets queued_ and starts a zero timer, and further ones return until
// it fires. If two providers change in the same turn, there is one rebuild. With the tab as the
// timer's context, nothing runs after the tab is destroyed.
void AgentsTab::renderLater() {
    if (std::exchange(queued_, true)) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so that a change arriving during render() can queue the next
        // one instead of being lost.
        queued_ = false;
        render();
    });
}

// The cards hold finished texts, so a new language needs them rebuilt. The base class handles the
// event first and its result is passed on unchanged.
bool AgentsTab::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LocaleChange) {
        renderLater();
    }
    return handled;
}

void AgentsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The same calculation as at the start of render(), and the two have to stay alike: if they
    // differed, each resize would queue a rebuild that never brings columns_ to the expected
    // value. The width is capped at 1180, so a tab 1400 wide is measured as 1180.
    const bool wide = AppAdaptiveLayout::isExpandedLandscape(this);
    const int columns = wide ? agentGridColumns(std::min(width(), 1180)) : 1;
    if (columns != columns_) {
        renderLater();
    }
}

// Drops the cached reads first and only then reads again, since reading before invalidating could
// return the old values. The billing overview is invalidated too but not waited for, so the
// refresh may end before the points have arrived.
QCoro::Task<> AgentsTab::refresh() {
    container_.invalidate(courseChatAgentsProvider);
    container_.invalidate(aiAgentsProvider);
    container_.invalidate(chatAgentsProvider);
    container_.invalidate(aiBillingOverviewProvider);
    ProviderContainer& container = container_;
    // Both reads are requested before the first wait, so the second does not have to wait for the
    // first to finish. After that only local variables are used, and the tab may go away in the
    // meantime.
    auto chat = readSettled(container, chatAgentsProvider);
    auto courses = readSettled(container, courseChatAgentsProvider);
    co_await std::move(chat);
    co_await std::move(courses);
}

// The level is read at the moment of the tap and not taken from the last render, so a card drawn
// as locked opens once the membership has risen. With a required level of 2, level 1 gets the
// dialog and level 2 passes.
void AgentsTab::tap(const AiAgent& agent) {
    const qint64 level = aiMembershipLevel(container_);
    if (level < agent.requiredVipLevel) {
        AgentPlugin::showInsufficientSubscriptionLevelDialog(this, level, agent.requiredVipLevel);
        return;
    }
    // A host callback takes precedence over the router. Without a callback, and with no RouterView
    // found for this widget, the tap has no effect.
    if (onStart_) {
        onStart_(agent);
        return;
    }
    if (RouterView* view = RouterView::of(this)) {
        // The code becomes a single path segment: a code such as "a/b" is pushed as "a%2Fb" and
        // cannot add a level to the route.
        view->router().push(QStringLiteral("/agent-center/agents/") +
                            QString::fromUtf8(QUrl::toPercentEncoding(agent.agentCode)));
    }
}

// Rebuilds everything from the providers' present state. No card widget is carried over, so
// whatever has to survive a rebuild must be kept in a member or saved as the scroll position is.
void AgentsTab::render() {
    const bool wide = AppAdaptiveLayout::isExpandedLandscape(this);
    columns_ = wide ? agentGridColumns(std::min(width(), 1180)) : 1;
    // Filled again in the data branch alone: while loading or after a failure the list stays
    // empty. Course agents are not entered in it.
    shown_.clear();
    // Taken before the swap, because setWidget deletes the old content and the bar's range changes
    // with it.
    const int scroll = area_->verticalScrollBar() ? area_->verticalScrollBar()->value() : 0;
    // Made inside the tab, so that the cards look their texts up in the window's language.
    auto* content = new QWidget(area_->viewport());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);
    const AsyncValue<AiAgentList>& agents = container_.read(chatAgentsProvider)->state();
    // Null when there is no cached value. Courses that are still loading or have failed therefore
    // count as absent for the heading and the empty card, and do not hold up the rest.
    const AiAgentList* courses = cachedValueOrNull(container_.read(availableCourseChatAgentsProvider)->state());
    const bool coursesPresent = courses && !courses->isEmpty();
    const AppLocalizations texts = AppLocalizations::of(this);
    // The section gets tap() when a host callback exists, which adds the level check in front of
    // it. Otherwise it gets an empty callback.
    const auto section = [this, content] {
        return new CourseAgentsSection(container_, std::nullopt, onStart_ ? [this](const AiAgent& agent) { tap(agent); }
                                                                          : CourseAgentsSection::StartCallback{},
                                       true, content);
    };
    whenCached(
        agents,
        [&](const AiAgentList& list) {
            column->addWidget(balanceCard(container_.read(aiBillingOverviewProvider)->state(), content));
            column->addWidget(section());
            // The heading separates general agents from the course agents above, so it needs both
            // kinds. With courses alone the grid stays empty and neither heading nor empty card
            // appears; the empty card is for when both are missing.
            if (!list.isEmpty() && coursesPresent) {
                column->addWidget(agentLabel(courseChatText(texts, QStringLiteral("general")), AppTextStyle::titleLarge, content));
            }
            if (!list.isEmpty() || coursesPresent) {
                auto* grid = new QGridLayout;
                grid->setHorizontalSpacing(16);
                grid->setVerticalSpacing(16);
                const qint64 level = aiMembershipLevel(container_);
                for (int i = 0; i < list.size(); ++i) {
                    // Copied, and captured by value in the tap callback, because the card outlives
                    // this pass over the provider's list.
                    const AiAgent agent = list[i];
                    shown_.append(agent.agentCode);
                    // Fills row by row: with two columns the fifth agent, i = 4, lands in row 2,
                    // column 0.
                    grid->addWidget(agentCard(agent, level < agent.requiredVipLevel, [this, agent] { tap(agent); }, content),
                                    i / columns_, i % columns_);
                }
                // Equal stretch also reserves the width of a column without cards. A single agent
                // in two columns keeps to its half instead of spreading over the whole row.
                for (int c = 0; c < columns_; ++c) {
                    grid->setColumnStretch(c, 1);
                }
                column->addLayout(grid);
            } else {
                column->addWidget(emptyCard(smartToyCodePoint,
                                            texts.pick(QStringLiteral("暂时没有可用的聊天智能体"),
                                                       QStringLiteral("暫時沒有可用的聊天智能體"),
                                                       QStringLiteral("No chat agents available")),
                                            texts.pick(QStringLiteral("管理员发布新的聊天智能体后，会自动出现在这里。"),
                                                       QStringLiteral("管理員發佈新的聊天智能體後，會自動顯示在這裡。"),
                                                       QStringLiteral("New chat agents published by administrators will appear here.")),
                                            QStringLiteral("agents-empty-card"), content));
            }
            return 0;
        },
        [&](const std::exception_ptr& error) {
            // The course section comes from other providers, so it is still offered when the
            // general agents fail to load.
            column->addWidget(section());
            // Retrying just invalidates; the subscriptions then bring the new state back through
            // renderLater().
            auto* box = new AiAgentErrorView(error, [this] {
                container_.invalidate(aiAgentsProvider);
                container_.invalidate(chatAgentsProvider);
            }, content);
            // At least 65 percent of the window's height: 520 for a window of 800, or 390 with the
            // fallback of 600.
            box->setMinimumHeight(int((window() ? window()->height() : 600) * 0.65));
            column->addWidget(box);
            return 0;
        },
        [&] {
            // Together with the stretch added after the branches, this one centres the placeholder
            // vertically.
            column->addStretch(1);
            column->addWidget(new QuietReadPlaceholder(content), 0, Qt::AlignCenter);
            return 0;
        });
    column->addStretch(1);
    // In the wide layout the content is framed at 1180, the same cap that was used for counting
    // the columns.
    QWidget* framed = wide ? static_cast<QWidget*>(new ScrolledContentFrame(content, 1180)) : content;
    area_->setWidget(framed);
    content_ = framed;
    if (area_->verticalScrollBar()) {
        // The bar clamps the value to its range, so an old position beyond the end of a shorter
        // page lands on the maximum.
        area_->verticalScrollBar()->setValue(scroll);
    }
}

}  // namespace verdane
