#pragma once
// The local checks before an AI agent is called: the membership level the
// agent requires and the AI points its price needs. When either falls short
// a dialog says why and the call is not made.
#include "core/di/provider.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace verdane {

// True when the call may go ahead: free, nothing to pay, or a freshly read
// balance that covers the points. A failed reload shows its error and answers false.
QCoro::Task<bool> ensureAiAgentBalance(QWidget* context, ProviderContainer& container, AiAgent agent, qint64 level,
                                       bool conversationStart = true);
// The scenario agent of the code when it may be used now, else nothing.
QCoro::Task<std::optional<AiAgent>> prepareScenarioAgentUse(QWidget* context, ProviderContainer& container,
                                                            QString agentCode);

}  // namespace verdane
