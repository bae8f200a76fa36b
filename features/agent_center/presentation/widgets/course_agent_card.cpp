/*
 * Builds a tappable card that presents one course agent: avatar, name and course at the top, then
 * the description, the price, the conditions and whether chatting is possible. The constructor
 * does all the work, reading the agent once and filling a content widget from top to bottom before
 * wrapping it in the tile that reports taps. The agent is not kept, so showing changed data takes
 * a new card.
 */
#include "features/agent_center/presentation/widgets/course_agent_card.h"

#include "core/localization/topic_texts.h"
#include "core/navigation/router_view.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/agent_center/presentation/widgets/course_chat_access.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Stands in only when the agent has no icon key at all; a key that is set but empty is passed on
// as it is.
const QString kSmartToyKey = QStringLiteral("material-symbols:smart_toy");

}  // namespace

CourseAgentCard::CourseAgentCard(const AiAgent& agent, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
    // The agent's code ends this name and those of the chip, price and access text, so that the
    // parts of several cards on one page can be told apart.
    setObjectName(QStringLiteral("course-agent-card-") + agent.agentCode);
    const AppLocalizations texts = AppLocalizations::of(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Made without a parent because agentTappableCard receives it at the end, once it is filled.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new AiAgentAvatar({.agentCode = agent.agentCode,
                                       .iconKey = agent.iconKey.value_or(kSmartToyKey),
                                       .iconColor = agent.iconColor,
                                       .emoji = agent.iconEmoji},
                                      false, 52, content),
                    0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    auto* name = agentLabel(agent.displayName, AppTextStyle::titleMedium, content, false, QFont::DemiBold);
    limitLines(name, 3);
    names->addWidget(name);
    // A missing name and one of only spaces both become empty here, so either gives the general
    // "courseExclusive" text instead of a label with nothing after it.
    const QString course = agent.courseName.value_or(QString()).trimmed();
    auto* chip = new AppAssociationChip(course.isEmpty() ? courseChatText(texts, QStringLiteral("courseExclusive"))
                                                         : courseChatText(texts, QStringLiteral("courseLabel"), course),
                                        AppColorSwatch::green(), true, 360, content);
    chip->setObjectName(QStringLiteral("course-agent-course-") + agent.agentCode);
    names->addWidget(chip, 0, Qt::AlignLeft);
    // The names alone have a stretch factor, so they take the spare width and push the chevron to
    // the card's far edge.
    head->addLayout(names, 1);
    head->addWidget(agentGlyphLabel(chevronRightCodePoint, 20, content), 0, Qt::AlignVCenter);
    column->addLayout(head);

    // Without a description no label is added at all, since an empty one would still cost the
    // column another 8-pixel gap.
    if (agent.description && !agent.description->isEmpty()) {
        auto* description = agentLabel(*agent.description, AppTextStyle::bodyMedium, content, true);
        limitLines(description, 3);
        column->addWidget(description);
    }
    auto* price = new AiAgentInfoChip(agentGlyph::toll, aiAgentPriceSummary(texts, agent), content);
    price->setObjectName(QStringLiteral("course-agent-price-") + agent.agentCode);
    column->addWidget(price, 0, Qt::AlignLeft);

    // The chips get a widget of their own so that the wrap layout can break them into lines, apart
    // from the column's stacking.
    auto* chips = new QWidget(content);
    auto* wrap = new AppWrapLayout(8, 8, chips);
    // Levels of 0 and below mean that no membership is needed; from 1 up the chip names the
    // required level.
    wrap->addWidget(new AiAgentInfoChip(agentGlyph::premium,
                                        agent.requiredVipLevel < 1
                                            ? courseChatText(texts, QStringLiteral("noMembershipMinimum"))
                                            : requiredLevelText(parent, agent.requiredVipLevel),
                                        chips));
    // Tests whether a limit is set, not its size, so an agent without one gets no chip.
    if (agent.maxConversationRounds) {
        wrap->addWidget(new AiAgentInfoChip(agentGlyph::forum, turnLimitText(parent, *agent.maxConversationRounds), chips));
    }
    column->addWidget(chips, 0, Qt::AlignLeft);  // a line of chips starts at the card's edge

    auto* access = new QHBoxLayout;
    // canChat picks only the glyph here; the wording beside it is worked out from the whole agent
    // by courseChatAccessText.
    access->addWidget(agentGlyphLabel(agent.canChat ? agentGlyph::checkCircle : agentGlyph::schedule, 18, content));
    auto* accessText = agentLabel(courseChatAccessText(texts, agent), AppTextStyle::bodySmall, content);
    accessText->setObjectName(QStringLiteral("course-agent-access-") + agent.agentCode);
    access->addWidget(accessText, 1);
    column->addLayout(access);

    // The tap callback is passed on whatever canChat says, so a card whose agent cannot chat yet
    // still responds and onTap has to deal with that case. It is moved from here, so nothing after
    // this line may use it.
    outer->addWidget(agentTappableCard(content, std::move(onTap), this));
}

}  // namespace verdane
