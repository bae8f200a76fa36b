#pragma once
// The texts and items of the menus the conversations tab and the sidebar share.
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QList>
#include <QString>

class QWidget;

namespace verdane {

QString conversationRenameText(const QWidget* context);
// Archive (or restore) and delete, both off while the conversation generates.
QList<AppAdaptivePopupMenuItem> conversationActionItems(const QWidget* context, const AiConversationSummary& summary);

}  // namespace verdane
