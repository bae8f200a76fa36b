/*
 * Reads the service-points summary cache-first for the current user and renews it on request.
 * Building servicePointsProvider starts the load as a container task and returns the handle at
 * once. refreshServicePoints drops that entry, reads it again, waits until the new handle has
 * settled and then bumps the counter.
 */
#include "features/profile/application/service_points_provider.h"

#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "core/platform/container_tasks.h"
#include "features/auth/application/auth_providers.h"

namespace verdane {
namespace {

QCoro::Task<Json> readServicePoints(UserApi api) {
    auto asking = api.get(QStringLiteral("/service-points"));
    const Json data = co_await std::move(asking);
    co_return objectJson(data);
}

}  // namespace

const Provider<ServicePointsRead> servicePointsProvider{
    "servicePointsProvider",
    [](Ref& ref) {
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<ApiClient> client = ref.read(apiClientProvider);
        const QString baseUrl = client->httpClient()->options().baseUrl;
        const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
        auto handle = std::make_shared<ServicePointsRead>(
            [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
        const UserApi api(client->httpClient(), userId);
        ref.read(containerTasksProvider)->start(handle->load(QStringLiteral("service-points"), [api] {
            return readServicePoints(api);
        }));
        return handle;
    },
    Lifetime::autoDispose};

const Provider<RefreshCounter> servicePointsRefreshProvider{"servicePointsRefreshProvider",
                                                            [](Ref&) { return std::make_shared<RefreshCounter>(); }};

QCoro::Task<bool> refreshServicePoints(ProviderContainer& container) {
    container.invalidate(servicePointsProvider);
    const std::shared_ptr<ServicePointsRead> read = container.read(servicePointsProvider);
    // Taken before the wait, since the container may be gone when the coroutine resumes and the
    // reference must not be used then.
    const Guard<ProviderContainer> alive = guardOf(&container);
    auto reading = read->settled();
    const bool fresh = co_await std::move(reading);
    // The counter is bumped whatever fresh says, and only after the wait, so a follower reloads
    // once the total has settled.
    if (alive) {
        container.read(servicePointsRefreshProvider)->bump();
    }
    co_return fresh;
}

}  // namespace verdane
