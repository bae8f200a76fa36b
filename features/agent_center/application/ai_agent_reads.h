#pragma once
// One-off reads for the access checks: the balance read live (never a
// recorded answer), the page's agent once it has loaded, and a profile reload.
#include "core/di/provider.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>

namespace verdane {

// Renews the balance entry and reads the balance from the service.
QCoro::Task<AiBalanceOverview> readFreshAiBalance(ProviderContainer& container);
// The agent of aiAgentProvider once it has loaded; its failure when it failed.
QCoro::Task<AiAgent> readAiAgent(ProviderContainer& container, QString agentCode);
// Reloads the profile through the profile hook; nothing without one.
QCoro::Task<> reloadAiProfile(ProviderContainer& container);

}  // namespace verdane
