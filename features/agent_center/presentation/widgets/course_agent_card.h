#pragma once
// One course assistant's card: its avatar, name, access line and price.
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QWidget>

#include <functional>

namespace verdane {

class CourseAgentCard : public QWidget {
    Q_OBJECT
public:
    CourseAgentCard(const AiAgent& agent, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace verdane
