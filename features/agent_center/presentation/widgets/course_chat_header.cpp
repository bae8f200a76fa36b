/*
 * Builds the strip above a course chat from one assistant's data, taken once in the constructor:
 * the name and access line do not follow later changes of the agent. The privacy button is the one
 * interactive part; its click looks up the texts and starts a dialog whose task is handed to
 * tasks_.
 */
#include "features/agent_center/presentation/widgets/course_chat_header.h"

#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/diagnostics/error_details_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"
#include "features/agent_center/presentation/widgets/course_agent_card.h"
#include "features/agent_center/presentation/widgets/course_chat_access.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {

CourseChatHeader::CourseChatHeader(const AiAgent& agent, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("course-chat-header"));
    const AppLocalizations texts = AppLocalizations::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    auto* column = new QVBoxLayout;
    // A missing or empty course name adds no label, which leaves the access line as the first row.
    if (agent.courseName && !agent.courseName->isEmpty()) {
        column->addWidget(agentLabel(*agent.courseName, AppTextStyle::labelLarge, this));
    }
    column->addWidget(agentLabel(courseChatAccessText(texts, agent), AppTextStyle::bodySmall, this, true));
    // The stretch of 1 gives spare width to the texts and keeps the button at the far edge.
    row->addLayout(column, 1);
    auto* privacy = new QToolButton(this);
    privacy->setObjectName(QStringLiteral("course-chat-privacy"));
    privacy->setAutoRaise(true);
    privacy->setIcon(verdaneGlyphIcon(privacyTipCodePoint, AppTheme::of(parent)->scheme.onSurfaceVariant, 20));
    privacy->setToolTip(courseChatText(texts, QStringLiteral("privacyTitle")));
    connect(privacy, &QToolButton::clicked, this, [this] {
        // Looked up again at click time, so the dialog speaks the locale in force then, not the
        // one the header was built with.
        const AppLocalizations texts = AppLocalizations::of(this);
        // The builder copies texts, so it does not depend on the click handler's local variables
        // whenever it is run.
        tasks_.start(showAppAnchoredDialog(this, [texts] {
            auto* understood = new QPushButton(courseChatText(texts, QStringLiteral("understood")));
            auto* body = new QLabel(courseChatText(texts, QStringLiteral("privacy")));
            body->setWordWrap(true);
            auto* dialog = new AppAdaptiveAlertDialog({.title = courseChatText(texts, QStringLiteral("privacyTitle")),
                                                       .content = body,
                                                       .actions = {understood},
                                                       .scrollable = true});
            // This has to follow the dialog's construction because the handler needs its pointer.
            // With the dialog as context, the connection ends when the dialog is destroyed.
            QObject::connect(understood, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
            return dialog;
        }));
    });
    row->addWidget(privacy, 0, Qt::AlignTop);
}

}  // namespace verdane
