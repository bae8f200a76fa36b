#pragma once
// What an agent chat without turns shows: the agent's icon and greeting.
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QWidget>

#include <optional>

namespace verdane {

class EmptyConversation : public QWidget {
    Q_OBJECT
public:
    explicit EmptyConversation(const std::optional<AiAgent>& agent, QWidget* parent = nullptr);
};

}  // namespace verdane
