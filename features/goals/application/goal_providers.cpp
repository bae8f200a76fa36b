/*
 * Builds the goal and custom-seed chains from API service up to controller. What an entry watches
 * decides when it is rebuilt: the API services and local data sources watch the user id, and the
 * entries above them follow by watching the entry below. The API client and, in the data sources,
 * the storage are read without being watched. Both chains share one GoalCacheWrites, so their
 * cache writes are ordered together.
 */
#include "features/goals/application/goal_providers.h"

#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/infrastructure/goal_api_service.h"
#include "features/goals/infrastructure/goal_cache_writes.h"
#include "features/goals/infrastructure/goal_local_datasource_impl.h"
#include "features/goals/infrastructure/goal_repository_impl.h"

namespace verdane {

// The wrapper sits in an entry of its own so that an override can change the repository without
// touching the rest of the chain. The default ignores the Ref and returns its argument.
const Provider<GoalRepositoryWrapper> goalRepositoryWrapperProvider{
    "goalRepositoryWrapperProvider", [](Ref&) {
        return std::make_shared<GoalRepositoryWrapper>(
            [](Ref&, std::shared_ptr<GoalRepository> online) { return online; });
    }};

const Provider<GoalCacheWrites> goalCacheWritesProvider{"goalCacheWritesProvider", [](Ref& ref) {
                                                            // The result is not used; watching it ties the write
                                                            // order to the storage, so a replaced storage
                                                            // service gets a fresh GoalCacheWrites.
                                                            ref.watch(storageServiceProvider);
                                                            return std::make_shared<GoalCacheWrites>();
                                                        }};

const Provider<GoalApiService> goalApiServiceProvider{"goalApiServiceProvider", [](Ref& ref) {
                                                          // The user id is fixed when the service is built, so
                                                          // an account switch yields a new service rather than
                                                          // changing the id inside one that still has requests
                                                          // running.
                                                          return std::make_shared<GoalApiService>(
                                                              ref.read(apiClientProvider)->httpClient(),
                                                              *ref.watch(currentUserIdProvider));
                                                      }};

const Provider<GoalRemoteDatasource> goalRemoteDatasourceProvider{
    "goalRemoteDatasourceProvider", [](Ref& ref) -> std::shared_ptr<GoalRemoteDatasource> {
        return std::make_shared<GoalRemoteDatasourceImpl>(ref.watch(goalApiServiceProvider));
    }};

// Storage is read here, yet a replaced storage service still leads to a rebuild, because
// goalCacheWritesProvider is watched and itself watches the storage.
const Provider<GoalLocalDatasource> goalLocalDatasourceProvider{
    "goalLocalDatasourceProvider", [](Ref& ref) -> std::shared_ptr<GoalLocalDatasource> {
        return std::make_shared<GoalLocalDatasourceImpl>(ref.read(storageServiceProvider),
                                                         *ref.watch(currentUserIdProvider), GoalCacheCodecObserver(),
                                                         ref.watch(goalCacheWritesProvider));
    }};

// The user id comes with each call instead of from currentUserIdProvider, so a cache can be opened
// for an account that is not the current one. Storage and write order are captured as shared
// pointers and stay alive as long as the opener does.
const Provider<GoalCacheOpener> goalCacheOpenerProvider{
    "goalCacheOpenerProvider", [](Ref& ref) {
        const std::shared_ptr<StorageService> storage = ref.watch(storageServiceProvider);
        const std::shared_ptr<GoalCacheWrites> writes = ref.watch(goalCacheWritesProvider);
        return std::make_shared<GoalCacheOpener>(
            [storage, writes](QString userId) -> std::shared_ptr<GoalLocalDatasource> {
                // Each call makes a new data source, but all of them get the same `writes`, which
                // is what keeps them in order with the current user's data source.
                return std::make_shared<GoalLocalDatasourceImpl>(storage, std::move(userId), GoalCacheCodecObserver(),
                                                                 writes);
            });
    }};

const Provider<GoalRepository> goalRepositoryProvider{
    "goalRepositoryProvider", [](Ref& ref) {
        auto online = std::make_shared<GoalRepositoryImpl>(ref.watch(goalRemoteDatasourceProvider),
                                                           ref.watch(goalLocalDatasourceProvider));
        const std::shared_ptr<GoalRepositoryWrapper> wrap = ref.watch(goalRepositoryWrapperProvider);
        // The wrapper receives this entry's Ref, so whatever it watches becomes a dependency of
        // the repository entry too.
        return (*wrap)(ref, std::move(online));
    }};

// A rebuilt repository brings a new controller with an empty, loading state, so one user's goals
// are not carried over to the next.
const Provider<GoalController> goalControllerProvider{
    "goalControllerProvider",
    [](Ref& ref) { return std::make_shared<GoalController>(ref.watch(goalRepositoryProvider)); }};

const Provider<CustomSeedApiService> customSeedApiServiceProvider{"customSeedApiServiceProvider", [](Ref& ref) {
                                                                      return std::make_shared<CustomSeedApiService>(
                                                                          ref.read(apiClientProvider)->httpClient(),
                                                                          *ref.watch(currentUserIdProvider));
                                                                  }};

const Provider<CustomSeedRemoteDatasource> customSeedRemoteDatasourceProvider{
    "customSeedRemoteDatasourceProvider", [](Ref& ref) -> std::shared_ptr<CustomSeedRemoteDatasource> {
        return std::make_shared<CustomSeedRemoteDatasourceImpl>(ref.watch(customSeedApiServiceProvider));
    }};

// Takes the same GoalCacheWrites as the goals' data source; with a separate one, the two would no
// longer share one order over the same store.
const Provider<CustomSeedLocalDatasource> customSeedLocalDatasourceProvider{
    "customSeedLocalDatasourceProvider", [](Ref& ref) -> std::shared_ptr<CustomSeedLocalDatasource> {
        return std::make_shared<CustomSeedLocalDatasourceImpl>(
            ref.read(storageServiceProvider), *ref.watch(currentUserIdProvider), GoalCacheCodecObserver(),
            ref.watch(goalCacheWritesProvider));
    }};

// Custom seeds have no wrapper step: the online repository is handed out directly.
const Provider<CustomSeedRepository> customSeedRepositoryProvider{
    "customSeedRepositoryProvider", [](Ref& ref) -> std::shared_ptr<CustomSeedRepository> {
        return std::make_shared<CustomSeedRepositoryImpl>(ref.watch(customSeedRemoteDatasourceProvider),
                                                          ref.watch(customSeedLocalDatasourceProvider));
    }};

const Provider<CustomSeedController> customSeedControllerProvider{
    "customSeedControllerProvider",
    [](Ref& ref) { return std::make_shared<CustomSeedController>(ref.watch(customSeedRepositoryProvider)); }};

}  // namespace verdane
