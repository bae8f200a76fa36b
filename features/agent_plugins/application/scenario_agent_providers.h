#pragma once
// The scenario agents' client of the signed-in account (the guest's when
// nobody is signed in), and the timers of its recovery.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"

namespace verdane {

class AgentApiService;

extern const Provider<OneShotTimers> scenarioAgentTimersProvider;
extern const Provider<AgentApiService> agentApiServiceProvider;

}  // namespace verdane

#include "features/agent_plugins/domain/action_draft_response.h"

#include <QCoroTask>

namespace verdane {

// The AI draft of an action from one sentence (paid; settled by its request id when its answer is lost).
QCoro::Task<ActionDraftResponse> requestActionDraft(ProviderContainer& container, QString sentence);

}  // namespace verdane
