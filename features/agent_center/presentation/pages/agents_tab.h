#pragma once
// The catalogue of the agent centre: the AI points, the course assistants the
// user may chat with now, and the general chat agents as cards that start a
// conversation (a grid of two columns from 900 wide in the wide layout).
#include "core/di/provider.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace verdane {

class AgentsTab : public QWidget {
    Q_OBJECT
public:
    using StartCallback = std::function<void(const AiAgent&)>;
    AgentsTab(ProviderContainer& container, StartCallback onStart = {}, QWidget* parent = nullptr);
    ~AgentsTab() override;

    QCoro::Task<> refresh();
    // The codes of the agent cards shown now, in order.
    QStringList shownAgentCodes() const { return shown_; }
    int columns() const { return columns_; }
    QScrollArea* scrollArea() const { return area_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderLater();
    void tap(const AiAgent& agent);

    ProviderContainer& container_;
    StartCallback onStart_;
    QScrollArea* area_ = nullptr;
    QWidget* content_ = nullptr;
    QStringList shown_;
    int columns_ = 1;
    bool queued_ = false;
    std::vector<ProviderSubscription> subscriptions_;
};

}  // namespace verdane
