#pragma once
// The conversations tab of the narrow agent centre: painted cards with a
// menu; a tap opens the conversation's route.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QRect>
#include <QWidget>

#include <memory>

namespace verdane {

class AiAgentIconLookup;
class ConversationCardPainter;
class ConversationListView;

class ConversationsTab : public QWidget {
    Q_OBJECT
public:
    explicit ConversationsTab(ProviderContainer& container, QWidget* parent = nullptr);
    ~ConversationsTab() override;
    ConversationListView* list() const { return list_; }
    ConversationCardPainter* cards() const { return cards_.get(); }
    // Opens the card's menu at its button (`button` in the list's viewport).
    QCoro::Task<> openMenu(AiConversationSummary summary, QRect button);
    QCoro::Task<> rename(AiConversationSummary summary);
    QCoro::Task<> setArchived(AiConversationSummary summary, bool archived);
    QCoro::Task<> remove(AiConversationSummary summary);

private:
    void open(const AiConversationSummary& summary);

    ProviderContainer& container_;
    std::unique_ptr<AiAgentIconLookup> icons_;
    std::shared_ptr<ConversationCardPainter> cards_;
    ConversationListView* list_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
