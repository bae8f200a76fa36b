#pragma once
// The conversations beside the wide agent centre: the agents entry, then
// tiles with a rename button and a context menu; a tap hands the
// conversation to the host.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace verdane {

class ConversationListView;

class AgentConversationSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 304;
    struct Params {
        bool agentsSelected = true;
        std::optional<QString> selectedConversationId;
        std::function<void()> onShowAgents;
        std::function<void(const AiConversationSummary&)> onSelectConversation;
    };
    AgentConversationSidebar(ProviderContainer& container, Params params, QWidget* parent = nullptr);
    void setSelection(bool agentsSelected, std::optional<QString> conversationId);
    ConversationListView* list() const { return list_; }
    QPushButton* agentsEntry() const { return agents_; }

    QCoro::Task<> handleAction(AiConversationSummary summary, QString value);
    QCoro::Task<> rename(AiConversationSummary summary);

private:
    void syncEntry();

    ProviderContainer& container_;
    Params params_;
    QPushButton* agents_ = nullptr;
    ConversationListView* list_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
