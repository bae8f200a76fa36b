#pragma once
// The entry into the AI agents. Narrow: two tabs, the agents and the
// conversation history. Wide: the conversation sidebar beside the agent list
// or the embedded chat with one agent. The page owns only the selection and
// the workspace refresh.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QTabBar;

namespace verdane {

class AgentChatPage;
class AgentConversationSidebar;
class AgentsTab;
class ConversationsTab;

struct AgentCenterOptions {
    // 0 agents, 1 conversations; narrow layout only.
    int initialTab = 0;
    std::optional<QString> agentCode;
    std::optional<QString> conversationId;
};

class AgentCenterPage : public QWidget {
    Q_OBJECT
public:
    AgentCenterPage(ProviderContainer& container, AgentCenterOptions options, QWidget* parent = nullptr);
    ~AgentCenterPage() override;

    const std::optional<QString>& selectedAgentCode() const { return agentCode_; }
    const std::optional<QString>& selectedConversationId() const { return conversationId_; }
    qint64 workspaceRefreshCount() const { return refreshCount_; }
    bool wideLayout() const { return wide_; }
    AgentChatPage* embeddedChat() const { return chat_; }
    AgentConversationSidebar* sidebar() const { return sidebar_; }
    QTabBar* tabBar() const { return tabs_; }
    int currentTab() const;

    void startConversation(const AiAgent& agent);
    void showConversation(const AiConversationSummary& summary);
    void showAgents();
    QCoro::Task<> refreshWorkspace();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void syncLayout();
    void buildWide();
    void buildNarrow();
    void syncPane();
    void leave();
    QWidget* memoryButton();

    ProviderContainer& container_;
    int initialTab_;
    std::optional<QString> agentCode_;
    std::optional<QString> conversationId_;
    qint64 refreshCount_ = 0;
    bool wide_ = false;
    QStackedLayout* stack_ = nullptr;
    QWidget* wideRoot_ = nullptr;
    QWidget* narrowRoot_ = nullptr;
    AgentConversationSidebar* sidebar_ = nullptr;
    QStackedLayout* pane_ = nullptr;
    AgentsTab* wideAgents_ = nullptr;
    AgentChatPage* chat_ = nullptr;
    QTabBar* tabs_ = nullptr;
    bool rebuildQueued_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
