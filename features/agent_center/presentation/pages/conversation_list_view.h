#pragma once
// The user's agent conversations, paged: the list that the conversations tab
// of the narrow agent centre and the sidebar of the wide one share. Both page,
// merge, filter and load by the shared ConversationPaging.
#include "core/di/provider.h"
#include "core/widgets/paged_list/paged_list_painter.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QPushButton;

namespace verdane {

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

}  // namespace verdane
