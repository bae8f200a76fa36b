#include "features/agent_center/agent_center_wiring.h"

#include "core/auth/session_cleanup.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"

namespace verdane {

void agentCenterWiring(ContainerWiring& wiring) {
    addSessionCleanup(wiring, QStringLiteral("aiAgents"),
                      {.slot = SessionCleanupSlot::ai, .invalidate = invalidateAiAgentProviders});
    addSyncReload(wiring, QStringLiteral("the conversations"), syncDomain::aiConversations,
                  [](ProviderContainer& container) {
                      aiConversationsProvider.invalidateAll(container);
                      inspirationConversationsProvider.invalidateAll(container);
                  });
    addSyncReload(wiring, QStringLiteral("the AI points"), syncDomain::balance,
                  [](ProviderContainer& container) { container.invalidate(aiBillingOverviewProvider); });
    addSyncReload(wiring, QStringLiteral("the course agents"), syncDomain::courses,
                  [](ProviderContainer& container) { container.invalidate(courseChatAgentsProvider); });
}

}  // namespace verdane
