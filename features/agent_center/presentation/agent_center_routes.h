#pragma once
// The agent pages in the app's route table: "/agent-center" (tab=history opens
// the conversations), "/agent-center/agents/:agentCode" (?conversation=) and
// "/inspirations/assistants" (tab=history opens the history).
#include "core/navigation/route.h"

class QWidget;

namespace verdane {

class ProviderContainer;

QWidget* agentCenterRouteView(const RouteState& state, ProviderContainer* container = nullptr);
// The chat page; on a wide window it shows the agent centre with this agent and conversation.
QWidget* agentChatRouteView(const RouteState& state, ProviderContainer* container = nullptr);
QWidget* inspirationAssistantsRouteView(const RouteState& state, ProviderContainer* container = nullptr);

}  // namespace verdane
