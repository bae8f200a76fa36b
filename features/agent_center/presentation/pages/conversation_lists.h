#pragma once
// The user's agent conversations, paged: the conversations tab of the narrow
// agent centre (painted cards with a menu; a tap opens the conversation's
// route) and the sidebar of the wide one (tiles with a rename button and a
// context menu; a tap hands the conversation to the host). Both page, merge,
// filter and load by the shared ConversationPaging.
#include "core/di/provider.h"
#include "core/widgets/paged_list/paged_list_painter.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace verdane {

class AiAgentIconLookup;
class ConversationCardPainter;
class ConversationPaging;
class PagedListDelegate;
class PagedListItems;
class PagedListModel;
class PagedListRow;
class PagedListView;

// The list both views share; the owner builds or paints the rows and builds the footer's empty text.
class ConversationListView : public QWidget {
    Q_OBJECT
public:
    struct Params {
        bool sidebar = false;
        std::function<QWidget*(const AiConversationSummary&, QWidget* context)> tile;
        PagedListPainter painter;  // when set, the rows are painted and `tile` is not used
        std::function<void()> forgetRows;  // the painter's kept rows read differently now (the agents' names)
        std::function<QWidget*(bool archived, QWidget* context)> empty;
        int statesHeight = 0;  // the sidebar's 200-high box of loading, error and empty
    };
    ConversationListView(ProviderContainer& container, Params params, QWidget* parent = nullptr);
    ~ConversationListView() override;

    ConversationPaging* paging() const { return paging_; }
    PagedListView* view() const { return view_; }
    QPushButton* archiveSwitch() const { return switch_; }
    // The agent name of a conversation: the chat agents' display name, else the code.
    QString agentName(const QString& agentCode) const;
    void rebuildRows();
    QCoro::Task<> runChange(std::function<QCoro::Task<>()> change, QString success);

private:
    void render();
    void renderFooter();

    ProviderContainer& container_;
    Params params_;
    ConversationPaging* paging_ = nullptr;
    PagedListView* view_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListDelegate* delegate_ = nullptr;
    PagedListItems* items_ = nullptr;
    PagedListRow* footer_ = nullptr;
    QString footerState_;
    QPushButton* switch_ = nullptr;
    ProviderSubscription agents_;
};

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
};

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
};

}  // namespace verdane
