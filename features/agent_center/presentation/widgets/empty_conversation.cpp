/*
 * Shows what a chat holds before its first message: the assistant's icon, name and, if there is
 * one, description, centred in a scroll area. It is built once from an optional agent, so a
 * missing agent still gives a full view with a general icon source and name.
 */
#include "features/agent_center/presentation/widgets/empty_conversation.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_label_color.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {

EmptyConversation::EmptyConversation(const std::optional<AiAgent>& agent, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("agent-chat-empty"));
    auto* outer = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport, which is what centres a short text; a taller one
    // scrolls.
    area->setWidgetResizable(true);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new AiAgentIcon(chatAgentIconSource(agent ? agent->agentCode : QString(), agent), 64, std::nullopt, content),
                      0, Qt::AlignHCenter);
    // Without an agent the name falls back to a general word in the app's language.
    auto* name = agentLabel(agent ? agent->displayName : appInlineText(this, "智能体", "智能體", "Agent"),
                            AppTextStyle::titleLarge, content);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    if (agent && agent->description && !agent->description->isEmpty()) {
        auto* description = agentLabel(*agent->description, AppTextStyle::bodyMedium, content, true);
        description->setAlignment(Qt::AlignCenter);
        column->addWidget(description);
    }
    // Called after the layout is set, since QScrollArea does not show a widget whose layout is
    // added later. The area takes ownership of content.
    area->setWidget(content);
    outer->addWidget(area);
}

}  // namespace verdane
