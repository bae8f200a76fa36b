/*
 * Holds the views around course assistants and the two helpers they lean on. CourseAgentsSection
 * reads a provider, filters its list and builds a CourseAgentCard for each assistant left; a tap
 * travels back through the card's callback to the section's open(). The card and CourseChatHeader
 * both take their access line from courseChatAccessText(), so the wording agrees in the two
 * places. Cards and header are built once from the agent given to them: the section replaces its
 * cards on each redraw, while the header has no redraw of its own.
 */
#include "features/agent_center/presentation/widgets/course_chat_views.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/diagnostics/error_details_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Converts to local time before splitting, so date and clock belong to the same local moment:
// 06:05 UTC gives "14:05" at UTC+8. The date's form follows the app's locale, while the clock
// keeps 24 hours in each locale.
QString courseTime(const AppLocalizations& texts, const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return texts.locale().toQLocale().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           local.time().toString(QStringLiteral("HH:mm"));
}

// Icon key a card falls back on when its assistant brings none.
const QString kSmartToyKey = QStringLiteral("material-symbols:smart_toy");

}  // namespace

// Picks the text in two stages: canChat first, with the closing time added if there is one, then
// the reason code. An agent with canChat set and a leftover COURSE_CHAT_CLOSED reason therefore
// still reads as available. Codes not listed here, and an absent one, share the last text.
QString courseChatAccessText(const AppLocalizations& texts, const AiAgent& agent) {
    if (agent.canChat) {
        return agent.closesAt ? courseChatText(texts, QStringLiteral("until"), courseTime(texts, *agent.closesAt))
                              : courseChatText(texts, QStringLiteral("available"));
    }
    const QString reason = agent.reason.value_or(QString());
    if (reason == u"COURSE_CHAT_NOT_OPEN") {
        return courseChatText(texts, QStringLiteral("notOpen"),
                              agent.nextOpenAt ? courseTime(texts, *agent.nextOpenAt) : QStringLiteral("—"));
    }
    if (reason == u"COURSE_CHAT_CLOSED") {
        return courseChatText(texts, QStringLiteral("closed"));
    }
    if (reason == u"COURSE_CHAT_ENROLLMENT_REQUIRED") {
        return courseChatText(texts, QStringLiteral("enrollment"));
    }
    if (reason == u"COURSE_CHAT_VIP_REQUIRED") {
        return courseChatText(texts, QStringLiteral("vip"));
    }
    return courseChatText(texts, QStringLiteral("unavailable"));
}

// Neither path waits for anything, so the result is ready without suspending. The quote is taken
// by value and so lives in the coroutine's own frame. A caller must hold the message back on
// false, as the dialog's outcome is not reported.
QCoro::Task<bool> confirmCourseChatQuote(QWidget* context, CourseChatQuote quote) {
    if (quote.sufficientBalance) {
        co_return true;
    }
    AgentPlugin::showInsufficientPointsDialog(context, quote.availableBalance, quote.maximumCharge);
    co_return false;
}

CourseAgentsSection::CourseAgentsSection(ProviderContainer& container, std::optional<qint64> courseId,
                                         StartCallback onStart, bool availableOnly, QWidget* parent)
    : QWidget(parent),
      container_(container),
      courseId_(courseId),
      onStart_(std::move(onStart)),
      availableOnly_(availableOnly) {
    setObjectName(QStringLiteral("course-agents-section"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Redrawing is queued, not done inside the notification. Several changes in a row queue
    // several redraws, each reading the state current at its own turn.
    const auto follow = [this] { QTimer::singleShot(0, this, [this] { render(); }); };
    // Listening to the same provider that render() reads matters: if the two choices differed, the
    // list would miss changes to what it shows. column_ must exist before the first render(),
    // which adds the body to it.
    subscription_ = availableOnly_ ? container_.listen(availableCourseChatAgentsProvider, follow)
                                   : container_.listen(courseChatAgentsProvider, follow);
    render();
}

CourseAgentsSection::~CourseAgentsSection() = default;

bool CourseAgentsSection::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The base class handles the event first. The redraw is then needed because labels and icons
    // hold the texts and colours they were built with.
    if (event->type() == QEvent::LocaleChange || event->type() == AppScopeChangedEvent::eventType()) {
        QTimer::singleShot(0, this, [this] { render(); });
    }
    return handled;
}

void CourseAgentsSection::render() {
    const AsyncValue<AiAgentList> value = availableOnly_ ? container_.read(availableCourseChatAgentsProvider)->state()
                                                         : container_.read(courseChatAgentsProvider)->state();
    if (body_) {
        // Deferred deletion lets handlers of the old body's widgets finish before they go. body_
        // is cleared at once so that it does not point at a widget due to be deleted.
        body_->deleteLater();
        body_ = nullptr;
    }
    shown_.clear();
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const AppLocalizations texts = AppLocalizations::of(this);
    // A refresh shows the loading view again: the old list is not kept.
    if (value.isLoading()) {
        // Loading is tested before error and value, so a reload hides an earlier failure as well
        // as an earlier list.
        column->addWidget(new QuietReadPlaceholder(body), 0, Qt::AlignCenter);
    } else if (value.hasError()) {
        auto* card = new QWidget(body);
        card->setObjectName(QStringLiteral("course-agents-load-failed"));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(agentLabel(courseChatText(texts, QStringLiteral("loadFailed")), AppTextStyle::bodyMedium, card));
        auto* row = new QHBoxLayout;
        auto* retry = new QPushButton(verdaneGlyphIcon(refreshCodePoint, AppTheme::of(this)->scheme.primary, 18),
                                      appInlineText(this, "重试", "重試", "Retry"), card);
        retry->setObjectName(QStringLiteral("course-agents-retry"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this, [this] { container_.invalidate(courseChatAgentsProvider); });
        row->addWidget(retry);
        row->addWidget(new ErrorDetailsButton(ErrorObject(value.error()), card));
        row->addStretch(1);
        cardColumn->addLayout(row);
        column->addWidget(agentTappableCard(card, {}, body));
    } else {
        QList<AiAgent> agents;
        for (const AiAgent& agent : value.value()) {
            // Keeps CHAT assistants tied to a course, and to this very course if courseId_ is set.
            // The checks on courseId and courseId_ come before the dereferences they protect.
            if (agent.courseId && agent.agentType == u"CHAT" && (!courseId_ || *agent.courseId == *courseId_)) {
                agents.append(agent);
            }
        }
        if (!agents.isEmpty()) {
            column->addWidget(agentLabel(courseChatText(texts, QStringLiteral("title")), AppTextStyle::titleLarge, body));
            column->addWidget(agentLabel(courseChatText(texts, QStringLiteral("price")), AppTextStyle::bodySmall, body, true));
            for (const AiAgent& agent : agents) {
                // Recorded in the same loop that adds the cards, so shownAgentCodes() matches them
                // in number and order; it is empty while loading or after a failure.
                shown_.append(agent.agentCode);
                column->addWidget(new CourseAgentCard(agent, [this, agent] { open(agent); }, body));
            }
            column->addSpacing(16);
        }
    }
    body_ = body;
    column_->addWidget(body);
    // Needs shown_ filled in first: a loaded list without matches is the case that hides the
    // section.
    setVisible(!value.hasValue() || value.isLoading() || value.hasError() || !shown_.isEmpty());
}

void CourseAgentsSection::open(const AiAgent& agent) {
    // The callback replaces navigation entirely; the route is pushed just when none was given.
    if (onStart_) {
        onStart_(agent);
        return;
    }
    if (RouterView* view = RouterView::of(this)) {
        // Percent-encoding stops a slash or question mark in the code from being read as part of
        // the route's structure.
        view->router().push(QStringLiteral("/agent-center/agents/") +
                            QString::fromUtf8(QUrl::toPercentEncoding(agent.agentCode)));
    }
}

// Stacks the card's rows in a content widget and wraps that in a tappable frame. The agent is read
// here and not kept, so a changed assistant needs a new card. Object names end in the agent code,
// which tells the parts of one card from those of its neighbours.
CourseAgentCard::CourseAgentCard(const AiAgent& agent, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("course-agent-card-") + agent.agentCode);
    const AppLocalizations texts = AppLocalizations::of(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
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
    // Trimming makes a name of blanks count as none, so the chip shows the general course label
    // and not a label with nothing after it.
    const QString course = agent.courseName.value_or(QString()).trimmed();
    auto* chip = new AppAssociationChip(course.isEmpty() ? courseChatText(texts, QStringLiteral("courseExclusive"))
                                                         : courseChatText(texts, QStringLiteral("courseLabel"), course),
                                        AppColorSwatch::green(), true, 360, content);
    chip->setObjectName(QStringLiteral("course-agent-course-") + agent.agentCode);
    names->addWidget(chip, 0, Qt::AlignLeft);
    head->addLayout(names, 1);
    head->addWidget(agentGlyphLabel(chevronRightCodePoint, 20, content), 0, Qt::AlignVCenter);
    column->addLayout(head);

    if (agent.description && !agent.description->isEmpty()) {
        auto* description = agentLabel(*agent.description, AppTextStyle::bodyMedium, content, true);
        limitLines(description, 3);
        column->addWidget(description);
    }
    auto* price = new AiAgentInfoChip(agentGlyph::toll, aiAgentPriceSummary(texts, agent), content);
    price->setObjectName(QStringLiteral("course-agent-price-") + agent.agentCode);
    column->addWidget(price, 0, Qt::AlignLeft);

    auto* chips = new QWidget(content);
    auto* wrap = new AppWrapLayout(8, 8, chips);
    // Levels below 1 mean no minimum: 0 gives the "no membership minimum" text, 1 and above name
    // the required level.
    wrap->addWidget(new AiAgentInfoChip(agentGlyph::premium,
                                        agent.requiredVipLevel < 1
                                            ? courseChatText(texts, QStringLiteral("noMembershipMinimum"))
                                            : requiredLevelText(parent, agent.requiredVipLevel),
                                        chips));
    // No limit set means no chip, not a chip that says unlimited.
    if (agent.maxConversationRounds) {
        wrap->addWidget(new AiAgentInfoChip(agentGlyph::forum, turnLimitText(parent, *agent.maxConversationRounds), chips));
    }
    column->addWidget(chips, 0, Qt::AlignLeft);  // a line of chips starts at the card's edge

    auto* access = new QHBoxLayout;
    // Icon and text both rest on canChat, so the check mark cannot stand beside a reason for
    // refusal.
    access->addWidget(agentGlyphLabel(agent.canChat ? agentGlyph::checkCircle : agentGlyph::schedule, 18, content));
    auto* accessText = agentLabel(courseChatAccessText(texts, agent), AppTextStyle::bodySmall, content);
    accessText->setObjectName(QStringLiteral("course-agent-access-") + agent.agentCode);
    access->addWidget(accessText, 1);
    column->addLayout(access);

    // Wrapping comes last, once the content has its rows. content was made without a parent and is
    // handed over here along with the tap callback.
    outer->addWidget(agentTappableCard(content, std::move(onTap), this));
}

CourseChatHeader::CourseChatHeader(const AiAgent& agent, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("course-chat-header"));
    const AppLocalizations texts = AppLocalizations::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    auto* column = new QVBoxLayout;
    if (agent.courseName && !agent.courseName->isEmpty()) {
        column->addWidget(agentLabel(*agent.courseName, AppTextStyle::labelLarge, this));
    }
    column->addWidget(agentLabel(courseChatAccessText(texts, agent), AppTextStyle::bodySmall, this, true));
    row->addLayout(column, 1);
    auto* privacy = new QToolButton(this);
    privacy->setObjectName(QStringLiteral("course-chat-privacy"));
    privacy->setAutoRaise(true);
    privacy->setIcon(verdaneGlyphIcon(privacyTipCodePoint, AppTheme::of(parent)->scheme.onSurfaceVariant, 20));
    privacy->setToolTip(courseChatText(texts, QStringLiteral("privacyTitle")));
    connect(privacy, &QToolButton::clicked, this, [this] {
        // A fresh lookup, so a locale changed since the header was built reaches the dialog,
        // though the labels and tooltip keep their old texts.
        const AppLocalizations texts = AppLocalizations::of(this);
        showAppAnchoredDialog(this, [texts] {
            auto* understood = new QPushButton(courseChatText(texts, QStringLiteral("understood")));
            auto* body = new QLabel(courseChatText(texts, QStringLiteral("privacy")));
            // A QLabel does not wrap plain text by default; the privacy note would otherwise ask
            // for the width of its longest line.
            body->setWordWrap(true);
            auto* dialog = new AppAdaptiveAlertDialog({.title = courseChatText(texts, QStringLiteral("privacyTitle")),
                                                       .content = body,
                                                       .actions = {understood},
                                                       .scrollable = true});
            QObject::connect(understood, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
            return dialog;
        }).then([](std::optional<QVariant>) {});
    });
    row->addWidget(privacy, 0, Qt::AlignTop);
}

}  // namespace verdane
