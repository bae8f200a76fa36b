#pragma once
// The paged list of the user's agent conversations that the conversations tab
// and the workspace sidebar share: pages 1 to the page count of the
// conversation entries, merged (first id wins) and filtered by the archive
// view; one more page when the list is scrolled near its end, and one more
// after each arriving page while the view holds fewer than twelve.
#include "core/di/provider.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/domain/agent_view_rules.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <vector>

namespace verdane {

class ConversationPaging : public QObject {
    Q_OBJECT
public:
    explicit ConversationPaging(ProviderContainer& container, QObject* parent = nullptr);
    ~ConversationPaging() override;

    const MergedConversations& view() const { return view_; }
    int pageCount() const { return pageCount_; }
    bool showArchived() const { return showArchived_; }
    // Page 1 loads with nothing to show.
    bool firstPageLoading() const;
    // Page 1's failure while nothing is merged, else null.
    std::exception_ptr firstPageFailure() const;

    void setShowArchived(bool archived);
    // `distanceToEnd` is the scroll extent left below the viewport.
    void loadMoreWhenNeeded(double distanceToEnd);
    // Back to page 1 and every page read again; waits for page 1.
    QCoro::Task<> refresh();
    // The last shown page read again.
    void retryLastPage();

Q_SIGNALS:
    void changed();

private:
    void follow();
    void update();
    void queueUpdate();
    void scheduleCoverageLoad();
    void addPage();

    ProviderContainer& container_;
    int pageCount_ = 1;
    bool showArchived_ = false;
    bool coverageScheduled_ = false;
    bool updateQueued_ = false;
    MergedConversations view_;
    std::vector<ProviderSubscription> subscriptions_;
};

}  // namespace verdane
