/*
 * Builds the page widgets for the agent routes from the path and query parameters of the route
 * state. Each function uses the container it is given, or else the one the app has published, and
 * returns an empty widget when there is neither, so the router gets a widget in either case.
 */
#include "features/agent_center/presentation/agent_center_routes.h"

#include "core/theme/app_scope.h"
#include "features/agent_center/presentation/pages/agent_center_page.h"
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/pages/inspiration_assistant_page.h"

#include <QWidget>

namespace verdane {
namespace {

// Only the exact value "history" selects tab 1; a missing or different value opens tab 0.
int historyTab(const RouteState& state) { return state.queryParameters.value(QStringLiteral("tab")) == u"history" ? 1 : 0; }

}  // namespace

QWidget* agentCenterRouteView(const RouteState& state, ProviderContainer* container) {
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    return shown ? static_cast<QWidget*>(new AgentCenterPage(*shown, {.initialTab = historyTab(state)})) : new QWidget;
}

QWidget* agentChatRouteView(const RouteState& state, ProviderContainer* container) {
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    if (!shown) {
        return new QWidget;
    }
    std::optional<QString> conversation;
    // Presence is tested apart from the value: without the parameter the page gets no
    // conversation, while an empty parameter arrives as an empty string.
    if (state.queryParameters.contains(QStringLiteral("conversation"))) {
        conversation = state.queryParameters.value(QStringLiteral("conversation"));
    }
    // The agent code reaches the service only through the agent service's path checks.
    return new AgentChatPage(*shown, {.parameters = {.agentCode = state.pathParameters.value(QStringLiteral("agentCode")),
                                                     .conversationId = conversation}});
}

QWidget* inspirationAssistantsRouteView(const RouteState& state, ProviderContainer* container) {
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    return shown ? static_cast<QWidget*>(new InspirationAssistantPage(*shown, historyTab(state))) : new QWidget;
}

}  // namespace verdane
