/*
 * Shows one conversation with an agent and turns what the user does into calls on
 * AgentChatPageState, which holds the data. A change in that state queues one render; render picks
 * the placeholder, the error view or the conversation, then brings headers, footer, title, menu
 * and details panel in line with the same state. User actions run as coroutines started on tasks_;
 * those that wait for a picker or dialog check afterwards that the page and the session they began
 * with are still there. The state reaches back through the functions of makeView. In an expanded
 * landscape window a standalone chat gives way to an AgentCenterPage kept in the same stack.
 */
#include "features/agent_center/presentation/pages/agent_chat_page.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/conversation_layout.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/conversation_actions.h"
#include "features/agent_center/domain/agent_view_rules.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/ai_access_checks.h"
#include "features/agent_center/presentation/pages/agent_center_page.h"
#include "features/agent_center/presentation/pages/inspiration_assistant_page.h"
#include "features/agent_center/presentation/pages/inspiration_source_picker.h"
#include "features/agent_center/presentation/widgets/agent_chat_message_list.h"
#include "features/agent_center/presentation/widgets/agent_details_panel.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"
#include "features/agent_center/presentation/widgets/chat_bubble.h"
#include "features/agent_center/presentation/widgets/chat_input_bar.h"
#include "features/agent_center/presentation/widgets/conversation_dialogs.h"
#include "features/agent_center/presentation/widgets/course_chat_access.h"
#include "features/agent_center/presentation/widgets/course_chat_header.h"
#include "features/agent_center/presentation/widgets/empty_conversation.h"
#include "features/agent_center/presentation/widgets/unavailable_banner.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/user_info.h"
#include "features/profile/application/profile_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {

// The default builder ignores the container and the conversation id and returns a placeholder
// page. openFeedback takes the builder from this provider each time, so another page can be
// supplied here without a change to the chat.
const Provider<AiFeedbackPageBuilder> aiFeedbackPageProvider{
    "aiFeedbackPageProvider", [](Ref&) {
        return std::make_shared<AiFeedbackPageBuilder>(
            [](ProviderContainer&, const QString&) -> QWidget* { return new AppPlaceholderPage(true); });
    }};

namespace {

const QString kChatToyKey = QStringLiteral("material-symbols:smart_toy");

// Makes an agent code fit into one path segment: "a/b" becomes "a%2Fb", where a raw slash would
// split the route in two.
QString encoded(const QString& part) { return QString::fromUtf8(QUrl::toPercentEncoding(part)); }

// A page that is gone allows nothing.
QCoro::Task<bool> refusedCheck() { co_return false; }

// Builds a wrapped, coloured text strip. Both colours are written as #AARRGGBB, so a translucent
// theme colour keeps its alpha. The parent owns the label.
QWidget* noticeBand(const QString& text, const QColor& fill, const QColor& ink, const QString& name, QWidget* parent) {
    auto* band = new QLabel(text, parent);
    band->setObjectName(name);
    band->setWordWrap(true);
    band->setContentsMargins(16, 8, 16, 8);
    // The theme's style sheet colours every label: the band's colours are a rule of its own.
    band->setStyleSheet(
        QStringLiteral("color: %1; background: %2;").arg(ink.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    return band;
}

}  // namespace

// Builds the widget tree once; later changes go through render. The state is created first,
// although input_ and list_ do not exist yet: the view functions look the widgets up when called,
// so the state must not call them before this constructor has got past those lines.
AgentChatPage::AgentChatPage(ProviderContainer& container, AgentChatPageOptions options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("agent-chat-page"));
    state_ = std::make_unique<AgentChatPageState>(container_, options_.parameters, makeView(), options_.timers);

    stack_ = new QStackedLayout(this);
    chat_ = new QWidget(this);
    chatColumn_ = new QVBoxLayout(chat_);
    chatColumn_->setContentsMargins(0, 0, 0, 0);
    chatColumn_->setSpacing(0);
    stack_->addWidget(chat_);

    // One menu button serves both layouts. An embedded chat puts it in the toolbar below;
    // otherwise it is handed to the app bar, which renderFrame builds.
    menu_ = new AppAdaptivePopupMenuButton({}, chat_);
    menu_->setObjectName(QStringLiteral("agent-chat-more"));
    connect(menu_, &AppAdaptivePopupMenuButton::selected, this,
            [this](const QVariant& value) { tasks_.start(runMenuAction(value.toString())); });

    // An embedded chat gets a fixed toolbar instead of an app bar. renderFrame tells the two cases
    // apart by toolbarTitle_, so that label must be created here and nowhere else.
    if (options_.parameters.embedded) {
        toolbar_ = new QWidget(chat_);
        toolbar_->setFixedHeight(64);
        auto* row = new QHBoxLayout(toolbar_);
        row->setContentsMargins(16, 0, 8, 0);
        const AiAgentIconSource source{.agentCode = options_.parameters.agentCode};
        row->addWidget(new AiAgentIcon(source, 28, AppTheme::of(this)->scheme.primary, toolbar_));
        toolbarTitle_ = agentLabel({}, AppTextStyle::titleMedium, toolbar_, false, QFont::Bold);
        toolbarTitle_->setWordWrap(false);
        row->addWidget(toolbarTitle_, 1);
        row->addWidget(menu_);
        chatColumn_->addWidget(toolbar_);
        if (!AppTheme::of(this)->liquid()) {
            auto* divider = new QFrame(chat_);
            divider->setFrameShape(QFrame::HLine);
            chatColumn_->addWidget(divider);
        }
    }

    auto* bodyRow = new QWidget(chat_);
    auto* rowLayout = new QHBoxLayout(bodyRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    auto* areaBox = new QWidget(bodyRow);
    // The order of the pages in area_ matters: 0 is the placeholder, 1 the error box, 2 the
    // conversation. render selects the last by its number, so a page added before it would shift
    // what is shown.
    area_ = new QStackedLayout(areaBox);
    placeholder_ = new QWidget(areaBox);
    auto* placeholderColumn = new QVBoxLayout(placeholder_);
    placeholderColumn->addWidget(new QuietReadPlaceholder(placeholder_), 0, Qt::AlignCenter);
    area_->addWidget(placeholder_);
    errorBox_ = new QWidget(areaBox);
    // The layout is installed through its parent argument and not kept in a member; render fetches
    // it with errorBox_->layout() when an error has to be shown.
    new QVBoxLayout(errorBox_);
    area_->addWidget(errorBox_);

    // headers_ and bodyBox start without a parent because they are handed to ConversationLayout
    // below, together with the footer.
    headers_ = new QWidget;
    headerColumn_ = new QVBoxLayout(headers_);
    headerColumn_->setContentsMargins(0, 0, 0, 0);
    headerColumn_->setSpacing(0);
    auto* bodyBox = new QWidget;
    body_ = new QStackedLayout(bodyBox);
    list_ = new AgentChatMessageList(container_, bodyBox);
    // The list reports scrolling to the state, and the state decides whether new text is followed;
    // followsEnd lets the list ask for that decision. The flag thus lives in one place, which
    // scrollToBottomLater reads too.
    list_->onUserScroll = [this](bool older, double below) { state_->handleUserScroll(older, below); };
    list_->onOffsetChanged = [this](double distance) { state_->updateAutoFollowPreference(distance); };
    list_->followsEnd = [this] { return state_->state().autoFollow; };
    body_->addWidget(list_);
    footer_ = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer_);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    // Sending is a coroutine, so it is started on tasks_ and the input bar's callback returns
    // without waiting for the reply.
    input_ = new ChatInputBar([this] { tasks_.start(state_->sendMessage()); }, footer_);
    footerColumn->addWidget(input_);
    // Shares the footer with the input bar. renderFooter shows one or the other, depending on
    // whether the conversation is archived.
    restore_ = new QPushButton(verdaneGlyphIcon(agentGlyph::unarchive, AppTheme::of(this)->scheme.onPrimary, 18),
                               appInlineText(this, "恢复对话后继续", "還原對話後繼續", "Restore to continue"), footer_);
    restore_->setObjectName(QStringLiteral("agent-chat-restore"));
    connect(restore_, &QPushButton::clicked, this, [this] { restoreConversation(); });
    footerColumn->addWidget(restore_);
    conversation_ = new ConversationLayout({headers_}, bodyBox, footer_, areaBox);
    area_->addWidget(new AdaptiveContentFrame(conversation_, 1040, areaBox));
    rowLayout->addWidget(areaBox, 1);
    // An empty slot of fixed width beside the conversation. renderFrame puts a details panel into
    // it and shows it; while hidden it takes no room in the row.
    panelSlot_ = new QWidget(bodyRow);
    panelSlot_->setFixedWidth(AgentDetailsPanel::kWidth);
    new QVBoxLayout(panelSlot_);
    panelSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    panelSlot_->hide();
    rowLayout->addWidget(panelSlot_);
    chatColumn_->addWidget(bodyRow, 1);

    // Merges bursts of changes into one render. exchange sets the flag and returns its old value,
    // so the first change starts the timer and the rest find it set: three changes in a row draw
    // once. The flag is cleared before render, so a change that render itself causes queues
    // another pass instead of being lost.
    state_->listen(this, [this](const AgentChatState&) {
        if (!std::exchange(renderQueued_, true)) {
            QTimer::singleShot(0, this, [this] {
                renderQueued_ = false;
                render();
            });
        }
    });
    // The first render runs directly, so the page has content before any data arrives. Loading
    // starts from the event loop, once the constructor has returned.
    render();
    QTimer::singleShot(0, this, [this] { tasks_.start(state_->initialize()); });
}

// A destructor's body runs before the members are destroyed, so the state is told to stop while
// the page's other members still exist.
AgentChatPage::~AgentChatPage() { state_->dispose(); }

// Gives the state its access to the page. The functions hold a QPointer, not a raw this, since the
// state may call them from work that ends after the page is gone. Each one tests it first; without
// a page the input reads as empty, texts are empty, checks are refused and the rest does nothing.
AgentChatView AgentChatPage::makeView() {
    const QPointer<AgentChatPage> self(this);
    return {
        .inputValue = [self] { return self ? self->input_->value() : ChatInputValue{}; },
        .setInputValue = [self](const ChatInputValue& value) {
            if (self) {
                self->input_->setValue(value);
            }
        },
        .dismissKeyboard = [self] {
            if (self) {
                self->input_->field()->clearFocus();
            }
        },
        .showError = [self](std::exception_ptr error) {
            if (self) {
                self->showError(std::move(error));
            }
        },
        .scrollToBottom = [self](bool force) {
            if (self) {
                self->scrollToBottomLater(force);
            }
        },
        .replaceRoute = [self](const QString& location) {
            // A page that does not sit inside a RouterView gets null here and keeps its route
            // unchanged.
            if (RouterView* view = self ? RouterView::of(self) : nullptr) {
                view->router().replace(location);
            }
        },
        .showMembershipDialog = [self](qint64 current, qint64 required) {
            if (self) {
                AgentPlugin::showInsufficientSubscriptionLevelDialog(self, current, required);
            }
        },
        .ensureBalance = [self](const AiAgent& agent, qint64 level, bool start) -> QCoro::Task<bool> {
            // This lambda is a plain function that returns a task, not a coroutine itself. Adding
            // co_await here would make the running task depend on the lambda's own capture, which
            // need not live as long as the task does.
            if (!self) {
                return refusedCheck();
            }
            return ensureAiAgentBalance(self, self->container_, agent, level, start);
        },
        .courseChatAccessText = [self](const AiAgent& agent) {
            return self ? courseChatAccessText(AppLocalizations::of(self), agent) : QString();
        },
        .confirmCourseChatQuote = [self](const AiAgent&, const CourseChatQuote& quote) -> QCoro::Task<bool> {
            if (!self) {
                return refusedCheck();
            }
            return confirmCourseChatQuote(self, quote);
        },
    };
}

// The page's copy has to be made first, because the second line moves the parameters into the
// state. Page and state both read them, so they must be changed together through this method.
void AgentChatPage::setParameters(AgentChatParameters parameters) {
    options_.parameters = parameters;
    state_->updateParameters(std::move(parameters));
}

// Replaces both callbacks; an empty function clears one. With onShowAgents set, a completed delete
// calls it instead of closing or popping the page. onNewConversation is called in addition to the
// reset in startNewConversation.
void AgentChatPage::setCallbacks(std::function<void()> onShowAgents, std::function<void()> onNewConversation) {
    options_.onShowAgents = std::move(onShowAgents);
    options_.onNewConversation = std::move(onNewConversation);
}

bool AgentChatPage::wide() const { return AppAdaptiveLayout::isExpandedLandscape(this); }

// Asks whether the slot is shown relative to chat_, not on screen. The answer stays right while
// the whole page is hidden, for example behind another page, where isVisible would return false.
bool AgentChatPage::detailsPanelShown() const { return panelSlot_->isVisibleTo(chat_); }

void AgentChatPage::showError(std::exception_ptr error) {
    diagnosticErrorSnackBar(this, ErrorObject(error), {.backgroundColor = AppTheme::of(this)->scheme.error});
}

// Waits for a later pass of the event loop and reads autoFollow then, not at the call. If the user
// has scrolled away in between and following was switched off, the jump is dropped unless force is
// set.
void AgentChatPage::scrollToBottomLater(bool force) {
    QTimer::singleShot(0, this, [this, force] {
        if (force || state_->state().autoFollow) {
            list_->jumpToEnd();
        }
    });
}

// The choice between chat and centre is made at once. The render is put off until the event has
// been handled, because the details panel depends on the window width and the input's line count
// is worked out from the widget. The state also learns whether the input has the focus.
void AgentChatPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncWideSwitch();
    QTimer::singleShot(0, this, [this] {
        render();
        state_->windowMetricsChanged(input_->field()->hasFocus());
    });
}

// The constructor leaves chat_ on top of the stack. Choosing again on show covers a page that gets
// no resize afterwards.
void AgentChatPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncWideSwitch();
}

// Treats the window becoming active as the app coming back. The base class handles the event
// first, and its answer is returned unchanged.
bool AgentChatPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) {
        state_->appResumed();
    }
    return handled;
}

// Swaps the plain chat for the agent centre when the window is wide. Chats about an inspiration,
// embedded chats and those opened from the inspiration assistant keep their own view; an embedded
// chat would otherwise build a whole centre inside its own frame.
void AgentChatPage::syncWideSwitch() {
    const AgentChatParameters& p = options_.parameters;
    const bool switchable = !p.inspirationId && !p.embedded && !p.fromInspirationAssistant;
    if (switchable && wide()) {
        // Built on the first wide layout and then kept, so going narrow and wide again returns to
        // the same centre. The agent and conversation passed here are therefore just its starting
        // selection.
        if (!centre_) {
            centre_ = new AgentCenterPage(container_,
                                          {.initialTab = 0, .agentCode = p.agentCode,
                                           .conversationId = state_->state().conversationId},
                                          this);
            stack_->addWidget(centre_);
        }
        stack_->setCurrentWidget(centre_);
    } else {
        stack_->setCurrentWidget(chat_);
    }
}

// Falls back from the agent's name to the conversation's title to the bare agent code. While the
// agent is still loading, a conversation titled "Essay" shows "Essay"; once the agent arrives, its
// name takes over.
QString AgentChatPage::title(const AgentChatState& s, const std::optional<AiAgent>& agent) const {
    if (agent && !agent->displayName.isEmpty()) {
        return agent->displayName;
    }
    if (s.conversation && !s.conversation->title.isEmpty()) {
        return s.conversation->title;
    }
    return options_.parameters.agentCode;
}

// For the user's own turns the profile's name wins over the account's, and an empty name counts as
// missing. Any role other than "USER" is shown under the agent's name, or its code until the agent
// has loaded.
QString AgentChatPage::senderName(const ChatUiMessage& turn, const std::optional<AiAgent>& agent) const {
    if (turn.role == u"USER") {
        const auto profile = container_.read(currentUserProfileProvider);
        if (profile && *profile && (*profile)->username && !(*profile)->username->isEmpty()) {
            return *(*profile)->username;
        }
        const auto user = container_.read(currentUserProvider);
        if (user && user->username && !user->username->isEmpty()) {
            return *user->username;
        }
        return appInlineText(this, "未设置用户名", "未設定用戶名", "Username not set");
    }
    return agent && !agent->displayName.isEmpty() ? agent->displayName : options_.parameters.agentCode;
}

// Brings the widgets in line with the current state. It runs often, so the costly parts compare a
// key or signature with the last one and are left alone when nothing they show has changed. It
// must run from the event loop or the constructor, not from a click handler of a widget it may
// delete.
void AgentChatPage::render() {
    const AgentChatState& s = state_->state();
    const std::optional<AiAgent> agent = state_->agent();
    const bool agentError = container_.read(aiAgentProvider(options_.parameters.agentCode))->state().hasError();
    const bool limitHit = agent && hasReachedConversationLimit(*agent, s.messages, s.hasMoreMessages);
    // An explicit choice by the user wins; without one the window width decides. With no choice
    // made, a window 1400 wide shows the panel and one 1200 wide does not. In either case the
    // layout must be wide, the agent loaded and the chat not about an inspiration.
    const bool detailsShown = !options_.parameters.inspirationId && wide() && agent &&
                              s.detailsPanelVisible.value_or(window() && window()->width() >= 1360);

    // Placeholder and error take over the area just while there are no messages. Once some are
    // there, a reload or a failed load leaves them in view.
    if (s.loading && s.messages.isEmpty()) {
        areaKind_ = QStringLiteral("placeholder");
        area_->setCurrentWidget(placeholder_);
    } else if (s.loadError && s.messages.isEmpty()) {
        areaKind_ = QStringLiteral("error");
        // Two exception_ptr values are equal when they refer to the same exception object, so
        // repeated renders keep the error view and its button. A new failure after a retry brings
        // a new object and a new view.
        if (shownError_ != s.loadError) {
            shownError_ = s.loadError;
            // takeAt hands over the layout item alone, so the widget and the item have to be
            // deleted separately.
            while (QLayoutItem* item = errorBox_->layout()->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            errorBox_->layout()->addWidget(new AiAgentErrorView(
                s.loadError, [this] { tasks_.start(state_->loadConversation()); }, errorBox_));
        }
        area_->setCurrentWidget(errorBox_);
    } else {
        area_->setCurrentIndex(2);
        renderHeaders(s, agent, agentError);
        if (s.messages.isEmpty()) {
            areaKind_ = QStringLiteral("empty");
            // The empty view shows the agent, so it is rebuilt when the agent arrives or its name
            // changes. The test of empty_ is needed as well: with no agent the key is empty, and a
            // comparison of keys alone could skip the first build.
            const QString key = agent ? agent->agentCode + agent->displayName : QString();
            if (!empty_ || emptyFor_ != key) {
                if (empty_) {
                    body_->removeWidget(empty_);
                    empty_->deleteLater();
                }
                empty_ = new EmptyConversation(agent, list_->parentWidget());
                emptyFor_ = key;
                body_->addWidget(empty_);
            }
            body_->setCurrentWidget(empty_);
        } else {
            areaKind_ = QStringLiteral("turns");
            std::vector<ChatBubbleParams> turns;
            turns.reserve(s.messages.size());
            // All turns are handed over anew on each pass. A turn gets its read-aloud key just
            // when the state lists its id: id "7" gives "agent-message-7", any other turn gets
            // nullopt.
            for (const ChatUiMessage& turn : s.messages) {
                const QString readKey = QStringLiteral("agent-message-") + turn.id;
                turns.push_back({.turn = turn,
                                 .agentCode = options_.parameters.agentCode,
                                 .senderName = senderName(turn, agent),
                                 .agent = agent,
                                 .autoReadKey = s.autoReadMessageIds.contains(turn.id) ? std::optional(readKey)
                                                                                       : std::nullopt});
            }
            list_->setTurns(std::move(turns));
            body_->setCurrentWidget(list_);
        }
        // Runs in this branch alone because the footer belongs to the conversation page of area_
        // and is not on show with the placeholder or the error. The frame below is needed in all
        // three cases.
        renderFooter(s, agent, limitHit);
    }
    renderFrame(s, agent, detailsShown);
}

// Rebuilds the strips above the messages: sources, course, agent unavailable, answer in progress
// and the button for earlier messages. Which of them appear depends on the state and on the loaded
// agent.
void AgentChatPage::renderHeaders(const AgentChatState& s, const std::optional<AiAgent>& agent, bool agentError) {
    // The sources strip is for the inspiration assistant, and needs modules to choose from or
    // sources already chosen.
    const bool sources = agent && agent->isInspirationAssistant() &&
                         (!agent->selectableModules().isEmpty() || !s.selectedSources.isEmpty());
    // Sources can be changed until the first request. Once a conversation exists, or a request is
    // pending or waiting to be retried, the button goes and the strip just shows the count.
    const bool sourcesButton = sources && !s.conversationId && !s.pendingRequestId && !s.retryRequestId;
    // True while this page is sending and also when the conversation itself reports an answer in
    // progress, so a chat opened in the middle of an answer shows the notice too.
    const bool generating = s.sending || (s.conversation && s.conversation->generationInProgress);
    // A fingerprint of what the headers show. Two sources chosen, an enabled button, no
    // conversation, no course, nothing running and a maximum of five give "2|b0|||0|0|00|5"; empty
    // parts keep their place so that values cannot trade positions. Anything new that a header
    // shows or enables needs a part here, or its old version stays on screen.
    const QString signature = QStringList{
        sources ? QString::number(s.selectedSources.size()) : QStringLiteral("-"),
        sourcesButton ? QStringLiteral("b") + QString::number(int(s.sending || s.checkingBalance)) : QString(),
        s.conversationId.value_or(QString()),
        agent && agent->courseId ? agent->agentCode + courseChatAccessText(AppLocalizations::of(this), *agent) : QString(),
        QString::number(int(agentError)), QString::number(int(generating)),
        QString::number(int(s.hasMoreMessages)) + QString::number(int(s.loadingOlder)),
        agent ? QString::number(agent->maxSelectedSources()) : QString()}.join(u'|');
    if (signature == headerSignature_) {
        return;
    }
    headerSignature_ = signature;
    // Deletes the old headers on the spot, including buttons whose clicks change the state. That
    // is why state changes reach render through the timer and not directly: a direct call would
    // delete a button inside its own click.
    while (QLayoutItem* item = headerColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    if (sources) {
        auto* box = new QWidget(headers_);
        box->setObjectName(QStringLiteral("inspiration-sources"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(16, 8, 16, 8);
        auto* row = new QHBoxLayout;
        row->addWidget(agentLabel(inspirationAssistantText(texts, QStringLiteral("selected"), s.selectedSources.size(),
                                                           agent->maxSelectedSources()),
                                  AppTextStyle::labelLarge, box),
                       1);
        if (sourcesButton) {
            auto* choose = new QPushButton(verdaneGlyphIcon(agentGlyph::libraryAdd, scheme.primary, 18),
                                           inspirationAssistantText(texts, QStringLiteral("sources")), box);
            choose->setObjectName(QStringLiteral("inspiration-choose-sources"));
            choose->setEnabled(!s.sending && !s.checkingBalance &&
                               (!agent->selectableModules().isEmpty() || !s.selectedSources.isEmpty()));
            connect(choose, &QPushButton::clicked, this, [this] { tasks_.start(chooseSources()); });
            row->addWidget(choose);
        }
        column->addLayout(row);
        column->addWidget(agentLabel(s.conversationId ? inspirationAssistantText(texts, QStringLiteral("fixed"))
                                                      : inspirationAssistantText(texts, QStringLiteral("sourcesHint"),
                                                                                 std::nullopt, agent->maxSelectedSources()),
                                     AppTextStyle::bodySmall, box, true));
        headerColumn_->addWidget(box);
    }
    if (agent && agent->courseId) {
        headerColumn_->addWidget(new CourseChatHeader(*agent, headers_));
    }
    if (agentError) {
        headerColumn_->addWidget(new UnavailableBanner(headers_));
    }
    if (generating) {
        headerColumn_->addWidget(noticeBand(
            appInlineText(this, "回答正在生成；即使网络中断，后端仍会继续处理并保存完整结果。",
                          "回答正在生成；即使網路中斷，後端仍會繼續處理並儲存完整結果。",
                          "The response is still being generated. The server will continue processing and save the "
                          "complete result even if the connection drops."),
            scheme.secondaryContainer, scheme.onSecondaryContainer, QStringLiteral("agent-chat-generating"), headers_));
    }
    // The button is disabled while older messages load, so a second click cannot start the same
    // load again. loadingOlder is part of the signature, which makes the strip rebuild when it
    // changes.
    if (s.hasMoreMessages) {
        auto* earlier = new QPushButton(verdaneGlyphIcon(expandLessCodePoint, scheme.primary, 18),
                                        appInlineText(this, "加载更早消息", "載入更早訊息", "Load earlier messages"), headers_);
        earlier->setObjectName(QStringLiteral("agent-chat-load-earlier"));
        earlier->setFlat(true);
        earlier->setEnabled(!s.loadingOlder);
        connect(earlier, &QPushButton::clicked, this,
                [this] { tasks_.start(state_->loadConversation(std::nullopt, true)); });
        headerColumn_->addWidget(earlier, 0, Qt::AlignHCenter);
    }
    // With no strips the container is hidden, so it takes up no space above the messages.
    headers_->setVisible(headerColumn_->count() > 0);
}

// An archived conversation offers the restore button in place of the input. For the others this
// works out whether the input accepts text, and why not.
void AgentChatPage::renderFooter(const AgentChatState& s, const std::optional<AiAgent>& agent, bool limitHit) {
    const bool archived = s.conversation && s.conversation->isArchived();
    restore_->setVisible(archived);
    restore_->setEnabled(!s.mutating);
    input_->setVisible(!archived);
    // A request that carries a course quote and waits to be retried keeps the input enabled even
    // when the agent has not loaded or the limit is reached.
    const bool courseRetry = s.retryRequestId && s.pendingRequest && s.pendingRequest->courseQuoteId;
    bool enabled;
    // These cases come first and block a course retry as well: work in progress, an answer still
    // being generated, and an inspiration chat whose conversation is missing or failed to load.
    if (s.sending || s.checkingBalance || s.quoting || s.mutating ||
        (s.conversation && s.conversation->generationInProgress) ||
        (options_.parameters.inspirationId && (!s.conversation || s.loadError))) {
        enabled = false;
    } else {
        enabled = courseRetry || (agent.has_value() && !limitHit);
    }
    // A pending request with a course quote counts as permission by itself, whatever the agent
    // says. Unlike courseRetry it does not need a retry id.
    const bool canChat = (s.pendingRequest && s.pendingRequest->courseQuoteId) || (agent && agent->canChat);
    std::optional<qint64> limit;
    // The agent's maximum is passed on just when it is counted in Unicode code points, where an
    // emoji such as U+1F600 is one although a QString stores it as two units. For any other way of
    // counting no limit is passed.
    if (agent && agent->inputCharacterCounting == u"UNICODE_CODE_POINTS") {
        limit = agent->maxInputCharacters;
    }
    input_->setParams({.enabled = enabled,
                       .limitReached = limitHit,
                       .canChat = canChat,
                       .maxCharacters = limit,
                       .lines = ConversationLayout::inputLines(input_)});
}

// Without a back location the app bar gets no route. Otherwise going back pops the stack, or goes
// to the stored location when there is nothing to pop, as with a chat that is the first page. The
// closure holds a QPointer and its own copy of the location, since it is called long after this
// returns.
std::optional<AppBarRoute> AgentChatPage::backRoute() {
    if (!options_.backLocation) {
        return std::nullopt;
    }
    return AppBarRoute{.offersDismissal = true,
                       .maybeClose = [page = QPointer<AgentChatPage>(this), location = *options_.backLocation] {
                           RouterView* view = page ? RouterView::of(page) : nullptr;
                           if (!view) {
                               return;
                           }
                           if (view->router().canPop()) {
                               view->router().pop();
                           } else {
                               view->router().go(location);
                           }
                       }};
}

// Updates what surrounds the conversation: title, menu and details panel. detailsShown comes from
// render and implies that agent has a value.
void AgentChatPage::renderFrame(const AgentChatState& s, const std::optional<AiAgent>& agent, bool detailsShown) {
    const AgentChatParameters& p = options_.parameters;
    const QString shownTitle = p.inspirationId ? appInlineText(this, "灵感讨论", "靈感討論", "Idea discussion")
                                               : title(s, agent);
    if (toolbarTitle_) {
        // An embedded chat just changes its label. The app bar takes its title when it is
        // constructed, so a different title means a new bar, and an unchanged one keeps the old.
        toolbarTitle_->setText(shownTitle);
    } else if (!bar_ || barTitle_ != shownTitle) {
        barTitle_ = shownTitle;
        if (bar_) {
            // The menu button outlives the bar. It goes back to chat_ first, because a child left
            // on the old bar would be deleted with it.
            menu_->setParent(chat_);
            chatColumn_->removeWidget(bar_);
            bar_->deleteLater();
        }
        bar_ = new AppRefreshAppBar({.title = shownTitle, .actions = {menu_}, .route = backRoute()}, chat_);
        // Position 0 puts the bar above the body row, which the constructor has already added.
        chatColumn_->insertWidget(0, bar_);
    }
    // conversationMenuEntries decides from these flags which entries exist and which are enabled;
    // the loop below adds just text and glyph.
    ConversationMenuInputs inputs{.inspirationDiscussion = p.inspirationId.has_value(),
                                  .sideLayout = p.embedded,
                                  .hasConversationId = s.conversationId.has_value(),
                                  .agentLoaded = agent.has_value(),
                                  .sending = s.sending,
                                  .mutating = s.mutating,
                                  .generationInProgress = s.conversation && s.conversation->generationInProgress,
                                  .archived = s.conversation && s.conversation->isArchived()};
    const AppLocalizations texts = AppLocalizations::of(this);
    QList<AppAdaptivePopupMenuItem> items;
    // The values are the link between this menu and runMenuAction. The closing else stands for
    // "delete", so a new value needs its own branch here and in runMenuAction, or it would appear
    // as the delete entry.
    for (const ConversationMenuEntry& entry : conversationMenuEntries(inputs)) {
        QString text;
        char32_t glyph = 0;
        if (entry.value == u"source") {
            text = v149Text(texts, QStringLiteral("sourceSnapshot"));
            glyph = agentGlyph::article;
        } else if (entry.value == u"new") {
            text = texts.pick(QStringLiteral("新对话"), QStringLiteral("新對話"), QStringLiteral("New chat"));
            glyph = agentGlyph::addComment;
        } else if (entry.value == u"history") {
            text = texts.pick(QStringLiteral("对话记录"), QStringLiteral("對話記錄"), QStringLiteral("Conversations"));
            glyph = agentGlyph::history;
        } else if (entry.value == u"details") {
            text = texts.pick(QStringLiteral("智能体"), QStringLiteral("智能體"), QStringLiteral("Agent"));
            glyph = agentGlyph::info;
        } else if (entry.value == u"rename") {
            text = texts.pick(QStringLiteral("重命名"), QStringLiteral("重新命名"), QStringLiteral("Rename"));
            glyph = agentGlyph::edit;
        } else if (entry.value == u"feedback") {
            text = courseServiceText(texts, QStringLiteral("feedback"));
            glyph = agentGlyph::error;
        } else if (entry.value == u"archive") {
            text = texts.pick(QStringLiteral("归档对话"), QStringLiteral("封存對話"), QStringLiteral("Archive conversation"));
            glyph = agentGlyph::archive;
        } else {
            text = texts.pick(QStringLiteral("删除对话"), QStringLiteral("刪除對話"), QStringLiteral("Delete conversation"));
            glyph = agentGlyph::deleteForever;
        }
        items.append(appMenuItem(entry.value, text, VerdaneIcon{glyph}, entry.enabled));
    }
    menu_->setItems(items);

    // Empty while the panel is hidden, otherwise the agent's code and name. A change of either
    // rebuilds the panel, hiding deletes it, and equal keys keep the existing panel as it is.
    const QString panelKey = detailsShown && agent ? agent->agentCode + agent->displayName : QString();
    if (panelKey != panelFor_) {
        panelFor_ = panelKey;
        if (panel_) {
            panel_->deleteLater();
            panel_ = nullptr;
        }
        if (detailsShown) {
            // Closing the panel records an explicit false, not just a hidden widget. From then on
            // the width rule in render no longer applies, and the next render does not bring the
            // panel back.
            panel_ = new AgentDetailsPanel(*agent, [this] { state_->setDetailsPanelVisible(false); }, false, panelSlot_);
            panelSlot_->layout()->addWidget(panel_);
        }
    }
    panelSlot_->setVisible(detailsShown);
}

// Carries out one menu entry; an unknown value does nothing. The value is taken by copy because
// the coroutine's frame has to own it across the waits.
QCoro::Task<> AgentChatPage::runMenuAction(QString value) {
    if (value == u"source") {
        showInspirationSource();
    } else if (value == u"new") {
        startNewConversation();
    } else if (value == u"history") {
        openHistory();
    } else if (value == u"details") {
        // An embedded chat switches the side panel to the opposite of what is shown now, which
        // also overrides the choice by width. Other chats open the details as a dialog.
        if (options_.parameters.embedded) {
            state_->setDetailsPanelVisible(!detailsPanelShown());
        } else {
            showDetailsDialog();
        }
    } else if (value == u"rename") {
        auto renaming = renameConversation();
        co_await std::move(renaming);
    } else if (value == u"feedback") {
        openFeedback();
    } else if (value == u"archive") {
        if (const std::optional<QString> id = state_->state().conversationId) {
            // The mutation gets the container and a copy of the id instead of this, so it does not
            // reach into the page if that goes away while the request runs. The container has to
            // outlive the request.
            ProviderContainer& container = container_;
            const QString conversationId = *id;
            auto running = state_->runConversationMutation(
                [&container, conversationId] { return setAiConversationArchived(container, conversationId, true); },
                conversationId, state_->state().sessionEpoch, true);
            co_await std::move(running);
        }
    } else if (value == u"delete") {
        auto deleting = deleteConversation();
        co_await std::move(deleting);
    }
}

// The counterpart of the archive entry, with the flag false. The id and the epoch are taken at the
// click, so the state can tell which conversation and session the request belongs to.
void AgentChatPage::restoreConversation() {
    const std::optional<QString> id = state_->state().conversationId;
    if (!id) {
        return;
    }
    ProviderContainer& container = container_;
    const QString conversationId = *id;
    tasks_.start(state_->runConversationMutation(
        [&container, conversationId] { return setAiConversationArchived(container, conversationId, false); },
        conversationId, state_->state().sessionEpoch, true));
}

// A chat about an inspiration is tied to it and cannot start over. For the others the state is
// reset first, then the owner is told, and last the route changes, so the callback already finds
// the old conversation gone.
void AgentChatPage::startNewConversation() {
    const AgentChatParameters& p = options_.parameters;
    if (p.inspirationId) {
        return;
    }
    state_->resetConversation(std::nullopt);
    if (options_.onNewConversation) {
        options_.onNewConversation();
    }
    // Replaces the route instead of pushing, so going back does not lead to the conversation just
    // left. The code "math tutor" gives "/agent-center/agents/math%20tutor". Embedded chats and
    // those from the assistant leave the route as it is.
    if (!p.embedded && !p.fromInspirationAssistant) {
        if (RouterView* view = RouterView::of(this)) {
            view->router().replace(QStringLiteral("/agent-center/agents/") + encoded(p.agentCode));
        }
    }
}

// From the inspiration assistant the history opens as a pushed page of the assistant; otherwise
// the router opens the agent centre's history tab. Without a router the second case does nothing.
void AgentChatPage::openHistory() {
    if (options_.parameters.fromInspirationAssistant) {
        ProviderContainer& container = container_;
        tasks_.start(pushAppPage(this, [&container] { return new InspirationAssistantPage(container, 1); }));
        return;
    }
    if (RouterView* view = RouterView::of(this)) {
        view->router().push(QStringLiteral("/agent-center?tab=history"));
    }
}

void AgentChatPage::openFeedback() {
    const std::optional<QString> id = state_->state().conversationId;
    if (!id) {
        return;
    }
    // The builder is copied out of the provider, so the closure depends on neither the provider's
    // value nor this page when it builds the feedback page.
    const AiFeedbackPageBuilder build = *container_.read(aiFeedbackPageProvider);
    ProviderContainer& container = container_;
    const QString conversationId = *id;
    tasks_.start(pushAppPage(this, [build, &container, conversationId] { return build(container, conversationId); }));
}

void AgentChatPage::showDetailsDialog() {
    const std::optional<AiAgent> agent = state_->agent();
    if (!agent) {
        return;
    }
    // The dialog works on a copy and keeps showing this agent even if the state loads another one
    // meanwhile.
    const AiAgent shown = *agent;
    // At most 560, and no more than 78 percent of the window: a window 600 high gives about 468,
    // one 800 high is held to 560.
    const int height = std::min(560, int((window() ? window()->height() : 700) * 0.78));
    tasks_.start(showAppAnchoredDialog(this, [shown, height] {
        auto* holder = new QWidget;
        holder->setFixedSize(420, height);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        // The dialog is made before the panel because the panel's close function captures its
        // pointer. The holder is already its content and is filled afterwards.
        auto* dialog = new AppAdaptiveAlertDialog({.content = holder, .maxWidth = 420});
        dialog->setObjectName(QStringLiteral("agent-details-dialog"));
        column->addWidget(new AgentDetailsPanel(shown, [dialog] { dismissAppDialog(dialog); }, true, holder));
        return dialog;
    }));
}

void AgentChatPage::showInspirationSource() {
    // A missing source becomes an empty text, so the dialog still opens. The closure takes copies
    // of text and translations and does not use the page.
    const QString source = options_.parameters.sourceContent.value_or(QString());
    const AppLocalizations texts = AppLocalizations::of(this);
    tasks_.start(showAppAnchoredDialog(this, [source, texts] {
        auto* back = new QPushButton(v149Text(texts, QStringLiteral("back")));
        auto* view = new AppDocumentMarkdown(source, false);
        view->setFixedWidth(480);
        auto* dialog = new AppAdaptiveAlertDialog({.title = v149Text(texts, QStringLiteral("sourceSnapshot")),
                                                   .content = view,
                                                   .actions = {back},
                                                   .maxWidth = 560,
                                                   .scrollable = true});
        // The dialog is the connection's context, so the connection ends with it.
        QObject::connect(back, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        return dialog;
    }));
}

// Lets the user pick sources on a pushed page and stores them if they can still be used. What the
// picker needs is copied beforehand, since the state may change while it is open.
QCoro::Task<> AgentChatPage::chooseSources() {
    const std::optional<AiAgent> agent = state_->agent();
    if (!agent) {
        co_return;
    }
    const auto self = guardOf(this);
    const qint64 epoch = state_->state().sessionEpoch;
    const QList<AiContextReference> current = state_->state().selectedSources;
    ProviderContainer& container = container_;
    const AiAgent shown = *agent;
    auto picking = pushAppPage(this, [&container, shown, current] {
        return new InspirationSourcePicker(container, shown, current);
    });
    const std::optional<QVariant> result = co_await std::move(picking);
    // self is tested first because state_ belongs to the page and must not be touched without it.
    // The choice is dropped when the picker returned nothing, the session has changed, or a
    // message is being sent or a conversation now exists, since sources are fixed from then on.
    if (!self || !result || !state_->isCurrentSession(epoch) || state_->state().sending ||
        state_->state().conversationId) {
        co_return;
    }
    state_->setSelectedSources(InspirationSourcePicker::referencesOf(*result));
}

// Asks for a title and then renames. Id and epoch are taken before the dialog opens: if the user
// has moved to another conversation by the time it closes, the new title is discarded and not
// given to the wrong one.
QCoro::Task<> AgentChatPage::renameConversation() {
    const std::optional<QString> id = state_->state().conversationId;
    if (!id) {
        co_return;
    }
    const auto self = guardOf(this);
    const qint64 epoch = state_->state().sessionEpoch;
    const QString conversationId = *id;
    const QString current = state_->state().conversation ? state_->state().conversation->title : QString();
    auto asking = askConversationTitle(this, current);
    const std::optional<QString> title = co_await std::move(asking);
    if (!self || !title || !state_->isCurrentConversation(epoch, conversationId)) {
        co_return;
    }
    ProviderContainer& container = container_;
    const QString newTitle = *title;
    auto running = state_->runConversationMutation(
        [&container, conversationId, newTitle] { return renameAiConversation(container, conversationId, newTitle); },
        conversationId, epoch, true);
    co_await std::move(running);
}

// Waits twice, for the confirmation and for the request, and checks after both that the page, the
// session and the conversation are the same. It leaves the page last, and just if the user is
// still looking at it.
QCoro::Task<> AgentChatPage::deleteConversation() {
    const std::optional<QString> id = state_->state().conversationId;
    if (!id) {
        co_return;
    }
    const auto self = guardOf(this);
    const qint64 epoch = state_->state().sessionEpoch;
    const QString conversationId = *id;
    RouterView* routerView = RouterView::of(this);
    // The position in the router's stack before the dialog, or -1 without a router. It is compared
    // again once the deletion is done.
    const int pageIndex = routerView ? routerView->pageIndexOf(this) : -1;
    auto asking = confirmConversationDelete(this, std::nullopt);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed || !state_->isCurrentConversation(epoch, conversationId)) {
        co_return;
    }
    ProviderContainer& container = container_;
    // Copied because setParameters may change the agent code while the request is running.
    const QString agentCode = options_.parameters.agentCode;
    auto running = state_->runConversationMutation(
        [&container, agentCode, conversationId] { return deleteAiConversation(container, agentCode, conversationId); },
        conversationId, epoch, false);
    const bool deleted = co_await std::move(running);
    // A failed delete stays on the page. So does a successful one if the page has since moved to
    // another conversation, which must not be closed on account of the old one.
    if (!self || !deleted || !state_->isCurrentConversation(epoch, conversationId)) {
        co_return;
    }
    // Looked up again, since the page may have been moved or taken out of its router during the
    // waits.
    routerView = RouterView::of(this);
    // The page must be at its old position and on top. At index 2 with three pages on the stack, 2
    // equals 3 - 1 and it may leave; if a fourth was pushed meanwhile, popping would close that
    // one instead. Without a router, being visible is enough.
    const bool routeCurrent = routerView ? routerView->pageIndexOf(this) == pageIndex &&
                                               pageIndex == int(routerView->router().stack().size()) - 1
                                         : isVisible();
    if (!routeCurrent) {
        co_return;
    }
    // The owner's callback comes first, so an embedded chat does not pop the page around it. Next
    // a chat from the assistant closes itself, and any other pops its route. If there is nothing
    // to pop, the page stays.
    if (options_.onShowAgents) {
        options_.onShowAgents();
    } else if (options_.parameters.fromInspirationAssistant) {
        dismissAppDialog(this);
    } else if (routerView && routerView->router().canPop()) {
        routerView->router().pop();
    }
}

}  // namespace verdane
