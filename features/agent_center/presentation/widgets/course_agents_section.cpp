/*
 * Lists course assistants as cards and keeps the list in step with a provider. The constructor
 * subscribes to one of two providers, chosen by availableOnly_, and draws once; a provider change,
 * a locale change or an app scope change then queues render(), which discards the whole body and
 * builds it anew from the provider's current state. A card's tap leads to open(), which hands the
 * assistant to the callback or pushes its route.
 */
#include "features/agent_center/presentation/widgets/course_agents_section.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/diagnostics/error_details_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"
#include "features/agent_center/presentation/widgets/course_agent_card.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace verdane {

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
    // The zero timer moves the redraw out of the provider's notification and into the event loop.
    // With this as its context, a queued call is dropped if the section is destroyed first.
    // render() reads the state when it runs, so it draws the latest one.
    const auto follow = [this] { QTimer::singleShot(0, this, [this] { render(); }); };
    subscription_ = availableOnly_ ? container_.listen(availableCourseChatAgentsProvider, follow)
                                   : container_.listen(courseChatAgentsProvider, follow);
    render();
}

CourseAgentsSection::~CourseAgentsSection() = default;

bool CourseAgentsSection::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LocaleChange || event->type() == AppScopeChangedEvent::eventType()) {
        // Texts and colours are fixed when the body is built, so a new locale or scope needs a
        // full redraw, queued until this event has been handled.
        QTimer::singleShot(0, this, [this] { render(); });
    }
    return handled;
}

void CourseAgentsSection::render() {
    const AsyncValue<AiAgentList> value = availableOnly_ ? container_.read(availableCourseChatAgentsProvider)->state()
                                                         : container_.read(courseChatAgentsProvider)->state();
    if (body_) {
        // The old body lives on until control returns to the event loop; its destruction then
        // takes it out of column_.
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
            // Assistants without a course id are dropped even when no course is set. With
            // courseId_ 7, a CHAT assistant of course 7 stays and one of course 8 goes; with no
            // courseId_ both stay. The order of the tests guards both dereferences.
            if (agent.courseId && agent.agentType == u"CHAT" && (!courseId_ || *agent.courseId == *courseId_)) {
                agents.append(agent);
            }
        }
        if (!agents.isEmpty()) {
            column->addWidget(agentLabel(courseChatText(texts, QStringLiteral("title")), AppTextStyle::titleLarge, body));
            column->addWidget(agentLabel(courseChatText(texts, QStringLiteral("price")), AppTextStyle::bodySmall, body, true));
            for (const AiAgent& agent : agents) {
                shown_.append(agent.agentCode);
                // The lambda copies the assistant because the agents list ends with this call,
                // while the card can be tapped long after.
                column->addWidget(new CourseAgentCard(agent, [this, agent] { open(agent); }, body));
            }
            column->addSpacing(16);
        }
    }
    body_ = body;
    column_->addWidget(body);
    // Loading and failure keep the section visible; a loaded list that leaves no card hides it, so
    // the parent's layout gives it no space.
    setVisible(!value.hasValue() || value.isLoading() || value.hasError() || !shown_.isEmpty());
}

void CourseAgentsSection::open(const AiAgent& agent) {
    if (onStart_) {
        onStart_(agent);
        return;
    }
    if (RouterView* view = RouterView::of(this)) {
        // Encoding keeps the code within one path segment: "a/b" becomes "a%2Fb". Without a router
        // view the tap does nothing.
        view->router().push(QStringLiteral("/agent-center/agents/") +
                            QString::fromUtf8(QUrl::toPercentEncoding(agent.agentCode)));
    }
}

}  // namespace verdane
