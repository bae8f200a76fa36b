#pragma once
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QWidget>

namespace verdane {

// The course name and access line, with the privacy note behind an icon button.
class CourseChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit CourseChatHeader(const AiAgent& agent, QWidget* parent = nullptr);
};

}  // namespace verdane
