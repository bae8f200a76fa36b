#include "features/inspirations/application/inspiration_providers.h"

#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/inspirations/infrastructure/inspiration_repository.h"

namespace verdane {

const Provider<InspirationRepository> inspirationRepositoryProvider{
    "inspirationRepositoryProvider", [](Ref& ref) -> std::shared_ptr<InspirationRepository> {
        const QString userId = *ref.watch(currentUserIdProvider);
        auto client = ref.watch(apiClientProvider)->httpClient();
        auto database = ref.watch(databaseProvider);
        auto agents = ref.watch(aiInvocationsProvider);
        if (userId.isEmpty() || userId == QLatin1String("guest")) {
            return nullptr;
        }
        return InspirationRepository::make(std::move(client), userId, std::move(database), std::move(agents));
    }};

const Provider<StateController<int>> inspirationRefreshProvider =
    makeStateProvider<int>(QStringLiteral("inspirationRefreshProvider"), [](Ref&) { return 0; });

const Provider<StateController<int>> inspirationSearchRequestProvider =
    makeStateProvider<int>(QStringLiteral("inspirationSearchRequestProvider"), [](Ref&) { return 0; });

void raiseInspirationCounter(ProviderContainer& container, const Provider<StateController<int>>& counter) {
    const auto controller = container.read(counter);
    controller->setState(controller->state() + 1);
}

}  // namespace verdane
