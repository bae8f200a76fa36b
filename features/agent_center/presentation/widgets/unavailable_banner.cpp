/*
 * Builds a row of an info glyph and a localized notice, and paints the error container colour
 * behind it. The constructor takes the foreground colour from the parent's theme, while the
 * background is looked up in the widget's own theme on each paint.
 */
#include "features/agent_center/presentation/widgets/unavailable_banner.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/app_copy_button.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace verdane {

UnavailableBanner::UnavailableBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("agent-unavailable-banner"));
    const AppColorScheme& scheme = AppTheme::of(parent)->scheme;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    // The top alignment keeps the glyph at the start of the notice when the text is taller than
    // the glyph.
    row->addWidget(agentGlyphLabel(agentGlyph::info, 20, this, scheme.onErrorContainer), 0, Qt::AlignTop);
    auto* text = agentLabel(appInlineText(this, "此智能体当前已下线；历史消息仍可查看，但不能继续发送。",
                                          "此智能體目前已下線；歷史訊息仍可查看，但不能繼續發送。",
                                          "This agent is no longer available. You can view its history but cannot send new messages."),
                            AppTextStyle::bodyMedium, this);
    setAgentLabelColour(text, scheme.onErrorContainer);
    row->addWidget(text, 1);
}

void UnavailableBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    // A scheme that sets no valid container colour falls back to its plain error colour, so the
    // banner still has a background.
    painter.fillRect(rect(), scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error);
}

}  // namespace verdane
