#pragma once
// The container entries through which the app reaches goals and custom seeds:
// for each, an API service, a remote and a local data source, a repository and
// a controller. Every entry watches the current user id, so a sign-in,
// sign-out or account switch rebuilds the chain for the new user.
#include "core/di/provider.h"

#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class CustomSeedApiService;
class CustomSeedController;
class CustomSeedLocalDatasource;
class CustomSeedRemoteDatasource;
class CustomSeedRepository;
class GoalApiService;
class GoalCacheWrites;
class GoalController;
class GoalLocalDatasource;
class GoalRemoteDatasource;
class GoalRepository;

// Turns the online goal repository into the one handed out. The offline records
// feature overrides it for a signed-in user; by default the repository is
// handed out unchanged.
using GoalRepositoryWrapper =
    std::function<std::shared_ptr<GoalRepository>(Ref& ref, std::shared_ptr<GoalRepository> online)>;
extern const Provider<GoalRepositoryWrapper> goalRepositoryWrapperProvider;

// The order of the goal-cache writes over the app's key-value store, shared by
// every goal and custom-seed data source of that store (the sync engine's too).
extern const Provider<GoalCacheWrites> goalCacheWritesProvider;
extern const Provider<GoalApiService> goalApiServiceProvider;
extern const Provider<GoalRemoteDatasource> goalRemoteDatasourceProvider;
extern const Provider<GoalLocalDatasource> goalLocalDatasourceProvider;
// Opens the goal cache of any account, a store of its own whose writes keep the
// order of goalCacheWritesProvider; the offline queue's delivery writes the
// goals it confirms into its queue's account with it.
using GoalCacheOpener = std::function<std::shared_ptr<GoalLocalDatasource>(QString userId)>;
extern const Provider<GoalCacheOpener> goalCacheOpenerProvider;
extern const Provider<GoalRepository> goalRepositoryProvider;
// Starts loading when first read.
extern const Provider<GoalController> goalControllerProvider;

extern const Provider<CustomSeedApiService> customSeedApiServiceProvider;
extern const Provider<CustomSeedRemoteDatasource> customSeedRemoteDatasourceProvider;
extern const Provider<CustomSeedLocalDatasource> customSeedLocalDatasourceProvider;
extern const Provider<CustomSeedRepository> customSeedRepositoryProvider;
// Starts loading when first read.
extern const Provider<CustomSeedController> customSeedControllerProvider;

}  // namespace verdane
