/*
 * Builds the localized texts and menu entries for acting on one conversation; it only describes
 * the choices, and whoever shows the menu must carry them out by the entry's string id.
 */
#include "features/agent_center/presentation/pages/conversation_menu_items.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/router_view.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "features/agent_center/presentation/pages/conversation_list_view.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/conversation_card_painter.h"

namespace verdane {
namespace {

// The label names the change on offer, not the current state: archived true gives "Restore
// conversation".
QString archiveActionText(const QWidget* context, bool archived) {
    return archived ? appInlineText(context, "恢复对话", "還原對話", "Restore conversation")
                    : appInlineText(context, "归档对话", "封存對話", "Archive conversation");
}

QString deleteActionText(const QWidget* context) { return appInlineText(context, "删除对话", "刪除對話", "Delete conversation"); }

}  // namespace

// Rename is not among the entries of conversationActionItems, so a menu that offers it has to add
// it separately.
QString conversationRenameText(const QWidget* context) { return appInlineText(context, "重命名", "重新命名", "Rename"); }

QList<AppAdaptivePopupMenuItem> conversationActionItems(const QWidget* context, const AiConversationSummary& summary) {
    // The id stays "archive" in both directions, so a handler needs isArchived() to tell restoring
    // from archiving. Both entries get false as their last argument while generationInProgress is
    // set.
    return {appMenuItem(QStringLiteral("archive"), archiveActionText(context, summary.isArchived()),
                        VerdaneIcon{summary.isArchived() ? agentGlyph::unarchive : agentGlyph::archive},
                        !summary.generationInProgress),
            appMenuItem(QStringLiteral("delete"), deleteActionText(context), VerdaneIcon{agentGlyph::deleteForever},
                        !summary.generationInProgress)};
}

}  // namespace verdane
