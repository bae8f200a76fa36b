/*
 * Builds the side panel that describes the agent of a chat: a header with a close button above a
 * scrolling column of avatar, name, optional description and detail rows. The constructor reads
 * everything from the agent once and the panel keeps no copy, so a changed agent needs a new
 * panel. The price row is always added, while the course, level and turn rows appear only when the
 * agent has such a value. Painting is separate: paintEvent fills the background on each repaint
 * unless the panel was made transparent.
 */
#include "features/agent_center/presentation/widgets/agent_details_panel.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Without a subtitle no second label is made, so the title stands alone. A present but empty
// string would still add an empty label, so callers pass nullopt for "nothing to say".
QWidget* detailRow(char32_t icon, const QString& title, const std::optional<QString>& subtitle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* box = agentGlyphLabel(icon, 22, row);
    // Replaces the fixed 22 by 22 size that agentGlyphLabel sets, so the texts start at the same x
    // in each row. The pixmap stays 22 wide and has to be centred in the larger box.
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    // Top alignment keeps the glyph beside the title when a long subtitle wraps and makes the row
    // taller.
    layout->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(agentLabel(title, AppTextStyle::bodyMedium, row, false, QFont::DemiBold));
    if (subtitle) {
        texts->addWidget(agentLabel(*subtitle, AppTextStyle::bodySmall, row, true));
    }
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace

AgentDetailsPanel::AgentDetailsPanel(const AiAgent& agent, std::function<void()> onClose, bool transparent,
                                     QWidget* parent)
    : QWidget(parent), transparent_(transparent) {
    setObjectName(QStringLiteral("agent-details-panel"));
    const AppLocalizations texts = AppLocalizations::of(parent);
    const auto theme = AppTheme::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 8, 0);
    auto* title = agentLabel(appInlineText(this, "智能体", "智能體", "Agent"), AppTextStyle::titleMedium, this, false,
                             QFont::Bold);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("agent-details-close"));
    close->setAutoRaise(true);
    close->setIcon(verdaneGlyphIcon(closeCodePoint, theme->scheme.onSurfaceVariant, 20));
    close->setToolTip(appInlineText(this, "关闭", "關閉", "Close"));
    // The lambda owns the callback, because the constructor's parameter is gone by the time of a
    // click. Calling an empty std::function would throw, hence the test inside.
    connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) {
            onClose();
        }
    });
    header->addWidget(close);
    auto* headerBox = new QWidget(this);
    headerBox->setFixedHeight(56);
    // setLayout moves the title and the button from the panel to headerBox, which is why they
    // could be created with the panel as parent. The box exists to give the header row its fixed
    // height.
    headerBox->setLayout(header);
    column->addWidget(headerBox);
    if (!theme->liquid()) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
    }
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(area);
    content->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(8);
    list->addWidget(new AiAgentAvatar(chatAgentIconSource(agent.agentCode, agent), false, 60, content), 0, Qt::AlignHCenter);
    auto* name = agentLabel(agent.displayName, AppTextStyle::titleLarge, content, false, QFont::Bold);
    name->setAlignment(Qt::AlignCenter);
    list->addWidget(name);
    if (agent.description && !agent.description->isEmpty()) {
        list->addWidget(agentLabel(*agent.description, AppTextStyle::bodyMedium, content, true));
    }
    const QString price = aiAgentPriceSummary(texts, agent);
    std::optional<QString> details;
    if (agent.hasBillingPolicy) {
        const QString text = aiBillingDetails(texts, agent.billingPolicy);
        // The billing details become the subtitle only when they add something: a text equal to
        // the price summary would show the same words twice in one row. Without a billing policy
        // the row has the price alone.
        if (!text.isEmpty() && text != price) {
            details = text;
        }
    }
    list->addWidget(detailRow(agentGlyph::toll, price, details, content));
    if (agent.courseId) {
        list->addWidget(detailRow(privacyTipCodePoint, courseChatText(texts, QStringLiteral("privacyTitle")),
                                  courseChatText(texts, QStringLiteral("privacy")), content));
    }
    // Level 0 means no requirement here, so the row needs a positive level. The turn limit below
    // is an optional instead and is shown for whatever number it holds.
    if (agent.requiredVipLevel > 0) {
        list->addWidget(detailRow(agentGlyph::premium, requiredLevelText(this, agent.requiredVipLevel), std::nullopt, content));
    }
    if (agent.maxConversationRounds) {
        list->addWidget(detailRow(agentGlyph::forum, turnLimitText(this, *agent.maxConversationRounds), std::nullopt, content));
    }
    // Takes up spare height, so a short list stays at the top instead of spreading over the
    // viewport.
    list->addStretch(1);
    area->setWidget(content);
    column->addWidget(area, 1);
}

void AgentDetailsPanel::paintEvent(QPaintEvent*) {
    // Painting nothing lets whatever lies behind the panel show through.
    if (transparent_) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::of(this)->scheme.surfaceContainerLow);
}

}  // namespace verdane
