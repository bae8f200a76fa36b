/*
 * Assembles the agent service from its client, database, storage, user id and timers, and offers
 * the action draft as a single call on a container.
 */
#include "features/agent_plugins/application/scenario_agent_providers.h"

#include "core/database/database_provider.h"
#include "core/network/api/api_client_providers.h"
#include "core/storage/storage_providers.h"
#include "features/agent_plugins/infrastructure/agent_api_service.h"
#include "features/auth/application/auth_providers.h"

namespace verdane {

const Provider<OneShotTimers> scenarioAgentTimersProvider{"scenarioAgentTimersProvider",
                                                          [](Ref&) { return systemOneShotTimers(); }};

// The API client and the user id are watched, so a change of either builds a new service; the
// other parts are just read.
const Provider<AgentApiService> agentApiServiceProvider{"agentApiServiceProvider", [](Ref& ref) {
    return std::make_shared<AgentApiService>(ref.watch(apiClientProvider), ref.read(databaseProvider),
                                             ref.read(storageServiceProvider), *ref.watch(currentUserIdProvider),
                                             ref.read(scenarioAgentTimersProvider));
}};

}  // namespace verdane

namespace verdane {

// The container is used before the first suspension only, and the local pointer holds the service
// until the draft arrives, even if the provider is rebuilt meanwhile.
QCoro::Task<ActionDraftResponse> requestActionDraft(ProviderContainer& container, QString sentence) {
    const std::shared_ptr<AgentApiService> service = container.read(agentApiServiceProvider);
    auto drafting = service->generateActionDraft(std::move(sentence));
    co_return co_await std::move(drafting);
}

}  // namespace verdane
