#pragma once
// The panel beside the chat that describes its agent: price, privacy, level and turn limit.
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QWidget>

#include <functional>

namespace verdane {

class AgentDetailsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 304;
    AgentDetailsPanel(const AiAgent& agent, std::function<void()> onClose, bool transparent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool transparent_;
};

}  // namespace verdane
