/*
 * Coroutines that take a service, an entry or a hook from the container and pass its answer or
 * failure on; the container must outlive a waiting readAiAgent, because readSettled reads it again
 * after each change.
 */
#include "features/agent_center/application/ai_agent_reads.h"

#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_center/application/ai_provider_waits.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"

namespace verdane {

QCoro::Task<AiBalanceOverview> readFreshAiBalance(ProviderContainer& container) {
    // Watchers get a renewed entry, while the returned balance comes from the separate request
    // below and so does not depend on that entry's state.
    container.invalidate(aiBillingOverviewProvider);
    const std::shared_ptr<AiAgentApiService> api = container.read(aiAgentApiServiceProvider);
    auto reading = api->getBillingOverview();
    co_return co_await std::move(reading);
}

QCoro::Task<AiAgent> readAiAgent(ProviderContainer& container, QString agentCode) {
    auto reading = readSettled(container, aiAgentProvider(agentCode));
    co_return co_await std::move(reading);
}

QCoro::Task<> reloadAiProfile(ProviderContainer& container) {
    const std::shared_ptr<AiProfileHooks> hooks = container.read(aiProfileHooksProvider);
    if (hooks->reloadProfile) {
        auto reloading = hooks->reloadProfile(container);
        co_await std::move(reloading);
    }
}

}  // namespace verdane
