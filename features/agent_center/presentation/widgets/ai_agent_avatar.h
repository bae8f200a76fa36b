#pragma once
// An agent's icon on a rounded tile, or a lock for an agent out of reach.
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"

#include <QWidget>

namespace verdane {

class AiAgentIcon;

class AiAgentAvatar : public QWidget {
    Q_OBJECT
public:
    AiAgentAvatar(AiAgentIconSource source, bool locked, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool locked() const { return locked_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool locked_;
    double size_;
    AiAgentIcon* icon_ = nullptr;
};

}  // namespace verdane
