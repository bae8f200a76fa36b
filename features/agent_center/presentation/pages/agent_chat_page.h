#pragma once
// The conversation with one AI agent: its turns as a list that follows its
// end, the input bar, the header items (sources, course header, banner,
// generating notice, earlier messages), the conversation menu with its
// actions, and the details panel. Stand-alone it has an app bar and turns
// itself into the agent centre on a wide window; embedded in the centre it
// has a toolbar. Every step of the turns is the page state's.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/dialogs/app_bar_route.h"
#include "features/agent_center/application/agent_chat_page_state.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace verdane {

class AgentChatMessageList;
class AppAdaptivePopupMenuButton;
class ChatInputBar;

struct AgentChatPageOptions {
    AgentChatParameters parameters;
    std::function<void()> onShowAgents;
    std::function<void()> onNewConversation;
    std::shared_ptr<OneShotTimers> timers = systemOneShotTimers();
    // Stand-alone: where the back button goes when there is no page to go back
    // to (a conversation opened by its address); absent, the bar offers going
    // back only above the first page.
    std::optional<QString> backLocation;
};

// The page of an AI feedback complaint about a conversation; the placeholder page until it lands.
using AiFeedbackPageBuilder = std::function<QWidget*(ProviderContainer&, const QString& conversationId)>;
extern const Provider<AiFeedbackPageBuilder> aiFeedbackPageProvider;

class AgentChatPage : public QWidget {
    Q_OBJECT
public:
    AgentChatPage(ProviderContainer& container, AgentChatPageOptions options, QWidget* parent = nullptr);
    ~AgentChatPage() override;

    // New parameters from the host (the agent centre's selection, its refresh count).
    void setParameters(AgentChatParameters parameters);
    void setCallbacks(std::function<void()> onShowAgents, std::function<void()> onNewConversation);

    AgentChatPageState* state() const { return state_.get(); }
    ChatInputBar* input() const { return input_; }
    AgentChatMessageList* messageList() const { return list_; }
    AppAdaptivePopupMenuButton* menu() const { return menu_; }
    // The wide switch's agent centre, or null while the chat shows.
    QWidget* agentCentre() const { return centre_; }
    bool detailsPanelShown() const;
    // What the conversation area shows: "placeholder", "error", "empty" or "turns".
    QString areaKind() const { return areaKind_; }
    QWidget* footer() const { return footer_; }
    QPushButton* restoreButton() const { return restore_; }

    // The menu's actions, by value.
    QCoro::Task<> runMenuAction(QString value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    AgentChatView makeView();
    void render();
    void renderHeaders(const AgentChatState& s, const std::optional<AiAgent>& agent, bool agentError);
    void renderFooter(const AgentChatState& s, const std::optional<AiAgent>& agent, bool limitHit);
    void renderFrame(const AgentChatState& s, const std::optional<AiAgent>& agent, bool detailsShown);
    void syncWideSwitch();
    bool wide() const;
    QString title(const AgentChatState& s, const std::optional<AiAgent>& agent) const;
    // The stand-alone bar's way back, when the options name a place to go back to.
    std::optional<AppBarRoute> backRoute();
    QString senderName(const ChatUiMessage& turn, const std::optional<AiAgent>& agent) const;
    void scrollToBottomLater(bool force);
    void showError(std::exception_ptr error);

    QCoro::Task<> chooseSources();
    QCoro::Task<> renameConversation();
    QCoro::Task<> deleteConversation();
    void startNewConversation();
    void showDetailsDialog();
    void showInspirationSource();
    void openFeedback();
    void openHistory();
    void restoreConversation();

    ProviderContainer& container_;
    AgentChatPageOptions options_;
    std::unique_ptr<AgentChatPageState> state_;
    QStackedLayout* stack_ = nullptr;
    QWidget* chat_ = nullptr;
    QWidget* centre_ = nullptr;
    QVBoxLayout* chatColumn_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* toolbarTitle_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QString barTitle_;
    AppAdaptivePopupMenuButton* menu_ = nullptr;
    QStackedLayout* area_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* errorBox_ = nullptr;
    std::exception_ptr shownError_;
    QWidget* conversation_ = nullptr;
    QWidget* headers_ = nullptr;
    QVBoxLayout* headerColumn_ = nullptr;
    QString headerSignature_;
    QStackedLayout* body_ = nullptr;
    AgentChatMessageList* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QString emptyFor_;
    QWidget* footer_ = nullptr;
    ChatInputBar* input_ = nullptr;
    QPushButton* restore_ = nullptr;
    QWidget* panelSlot_ = nullptr;
    QWidget* panel_ = nullptr;
    QString panelFor_;
    QString areaKind_;
    bool renderQueued_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
