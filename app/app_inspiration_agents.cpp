/*
 * Supplies the inspiration pages with an agent chat for a discussion, and the agents' source
 * picker with a label that shows an inspiration's excerpt. Both builders are plain functions
 * wrapped in shared objects and installed as provider overrides, so they run only when a view asks
 * for them.
 */
#include "app/app_inspiration_agents.h"

#include "core/di/container_wiring.h"
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/pages/inspiration_source_picker.h"
#include "features/inspirations/application/inspiration_locations.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/presentation/pages/inspiration_discussion_page.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QLabel>

namespace verdane {
namespace {

QWidget* inspirationDiscussionChat(ProviderContainer& container, const InspirationDiscussion& discussion) {
    AgentChatPageOptions options;
    // A discussion without an agent code passes on an empty string, as the chat option holds a
    // plain string rather than an optional one.
    options.parameters.agentCode = discussion.agentCode().value_or(QString());
    options.parameters.conversationId = discussion.id();
    options.parameters.inspirationId = discussion.sourceId();
    options.parameters.sourceContent = discussion.sourceContent();
    // Going back leads to the inspiration the discussion came from, not to a list of
    // conversations.
    options.backLocation = inspirationLocation(discussion.sourceId());
    return new AgentChatPage(container, std::move(options));
}

QWidget* inspirationPickerExcerpt(const QString& markdown, QWidget* parent) {
    auto* excerpt = new QLabel(parent);
    // Set explicitly so that the label renders the generated HTML as such and does not guess the
    // format from the text.
    excerpt->setTextFormat(Qt::RichText);
    excerpt->setWordWrap(true);
    excerpt->setText(inspirationExcerptHtml(parent, markdown));
    return excerpt;
}

}  // namespace

void inspirationAgentsWiring(ContainerWiring& wiring) {
    wiring.addOverride(inspirationDiscussionChatProvider.overrideWithValue(
        std::make_shared<InspirationDiscussionChat>(InspirationDiscussionChat{.build = inspirationDiscussionChat})));
    wiring.addOverride(inspirationExcerptProvider.overrideWithValue(
        std::make_shared<InspirationExcerptBuilder>(inspirationPickerExcerpt)));
}

}  // namespace verdane
