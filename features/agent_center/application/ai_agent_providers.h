#pragma once
// The container entries through which pages reach the agent service, the
// catalogue, the conversations, the AI points balance and the chat journal.
// Lists and the balance are cache-first reads (the account's recorded answer
// at once, the live one when it arrives) under the keys "agents",
// "course-agents", "conversations:<page>",
// "inspiration-assistant-conversations:<page>" and "agent-balance". Every
// entry but the service and the journal is dropped when nothing watches it.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/resettable_provider_family.h"
#include "core/di/state_notifier.h"
#include "core/network/snapshots/cache_first.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class AiAgentApiService;
class AiInvocations;
class AiPendingRequestStore;
class ApiClient;
class DiagnosticStore;

using AiAgentList = QList<AiAgent>;
using AiConversationPage = AiPage<AiConversationSummary>;

// A value derived from another entry: it follows that entry's state.
template <typename T>
using AiDerivedValue = StateController<AsyncValue<T>>;

extern const Provider<AiAgentApiService> aiAgentApiServiceProvider;
// The same service, for the features that settle or stream their own paid requests.
extern const Provider<AiInvocations> aiInvocationsProvider;
// An agent service of its own for a feature's service that is made outside the
// container; without `expectedUserId` its calls are bound to no account.
std::shared_ptr<AiInvocations> makeAiInvocations(std::shared_ptr<ApiClient> client,
                                                 std::shared_ptr<DiagnosticStore> diagnostics,
                                                 std::optional<QString> expectedUserId);
extern const Provider<CacheFirstHandle<AiAgentList>> aiAgentsProvider;
// The catalogue's agent of the code, else the service's answer for it (course agents too).
extern const ResettableProviderFamily<AiDerivedValue<AiAgent>, QString> aiAgentProvider;
// "CHAT" and "INSPIRATION" agents without a course, in catalogue order.
extern const Provider<AiDerivedValue<AiAgentList>> chatAgentsProvider;
extern const Provider<AiDerivedValue<AiAgentList>> inspirationAssistantsProvider;
extern const Provider<CacheFirstHandle<AiAgentList>> courseChatAgentsProvider;
// The course agents that may chat now; loading and failure pass through.
extern const Provider<AiDerivedValue<AiAgentList>> availableCourseChatAgentsProvider;
extern const ResettableProviderFamily<CacheFirstHandle<AiConversationPage>, qint64> aiConversationsProvider;
extern const ResettableProviderFamily<CacheFirstHandle<AiConversationPage>, qint64> inspirationConversationsProvider;
extern const Provider<CacheFirstHandle<AiBalanceOverview>> aiBillingOverviewProvider;
extern const Provider<AiPendingRequestStore> aiPendingRequestStoreProvider;

// Drops the six entries the sign-in clean-up renews (the journal store, the
// catalogue, the chat agents, every agent, the balance, every conversation page).
void invalidateAiAgentProviders(ProviderContainer& container);

}  // namespace verdane
