#pragma once
#include "core/platform/owned_tasks.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QWidget>

namespace verdane {

// The course name and access line, with the privacy note behind an icon button.
class CourseChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit CourseChatHeader(const AiAgent& agent, QWidget* parent = nullptr);

private:
    OwnedTasks tasks_;
};

}  // namespace verdane
