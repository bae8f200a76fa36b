/*
 * Wires the home feature's objects in layers: the current user id feeds the API service and the
 * local stores, those feed the two online repositories, each repository passes through its
 * wrapper, and the controller sits on the results. An input taken with ref.watch rebuilds the
 * entry when it changes, while one taken with ref.read, such as the database or the API client, is
 * only fetched during a build. The action repository and the controller share one history read
 * gate. The cache openers, default wrappers, clock and default practice callback do not watch the
 * account, so they outlast a switch.
 */
#include "features/verdane/application/verdane_providers.h"

#include "core/database/database_provider.h"
#include "core/error/platform_errors.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/platform/local_time.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/history_read_gate.h"
#include "features/verdane/domain/repositories/commitment_repository.h"
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/ai_analysis_service_impl.h"
#include "features/verdane/infrastructure/action_repository_impl.h"
#include "features/verdane/infrastructure/commitment_detail_api.h"
#include "features/verdane/infrastructure/commitment_repository_impl.h"
#include "features/verdane/infrastructure/commitment_local_datasource_impl.h"
#include "features/verdane/infrastructure/verdane_api_service.h"
#include "features/verdane/infrastructure/verdane_remote_datasource_impl.h"

namespace verdane {

const Provider<domain::VerdaneApiService> verdaneApiServiceProvider{
    "verdaneApiServiceProvider", [](Ref& ref) {
        // The id is fixed into the service when it is built. Watching it is what replaces the
        // service on a change of account; with a plain read, requests would go on under the
        // previous id.
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<domain::VerdaneApiService>(ref.read(apiClientProvider)->httpClient(), userId);
    }};

const Provider<domain::ActionRemoteDatasource> actionRemoteDatasourceProvider{
    "actionRemoteDatasourceProvider", [](Ref& ref) -> std::shared_ptr<domain::ActionRemoteDatasource> {
        return std::make_shared<domain::ActionRemoteDatasourceImpl>(ref.watch(verdaneApiServiceProvider));
    }};

const Provider<domain::CommitmentRemoteDatasource> commitmentRemoteDatasourceProvider{
    "commitmentRemoteDatasourceProvider", [](Ref& ref) -> std::shared_ptr<domain::CommitmentRemoteDatasource> {
        return std::make_shared<domain::CommitmentRemoteDatasourceImpl>(ref.watch(verdaneApiServiceProvider));
    }};

const Provider<domain::ActionLocalDatasource> actionLocalDatasourceProvider{
    "actionLocalDatasourceProvider", [](Ref& ref) -> std::shared_ptr<domain::ActionLocalDatasource> {
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<domain::ActionLocalDatasourceImpl>(ref.read(databaseProvider), userId);
    }};

// Narrows the interface entry instead of building a second store, so an override of
// actionLocalDatasourceProvider also reaches the action repository, provided it holds this
// implementation type.
const Provider<domain::ActionLocalDatasourceImpl> actionLocalDatasourceImplProvider{
    "actionLocalDatasourceImplProvider", [](Ref& ref) {
        auto store =
            std::dynamic_pointer_cast<domain::ActionLocalDatasourceImpl>(ref.watch(actionLocalDatasourceProvider));
        // The cast gives null when an override holds another kind of store. Throwing here names
        // the cause, where a null store would only fail later inside the repository.
        if (!store) {
            throw StateError(
                QStringLiteral("actionLocalDatasourceProvider does not hold an ActionLocalDatasourceImpl"));
        }
        return store;
    }};

const Provider<domain::CommitmentLocalDatasource> commitmentLocalDatasourceProvider{
    "commitmentLocalDatasourceProvider", [](Ref& ref) -> std::shared_ptr<domain::CommitmentLocalDatasource> {
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<domain::CommitmentLocalDatasourceImpl>(ref.read(databaseProvider), userId);
    }};

// The account comes with each call instead of from currentUserIdProvider, so work for an earlier
// account can still open that account's cache after a switch. Each call builds a new store object
// over the shared database.
const Provider<ActionCacheOpener> actionCacheOpenerProvider{
    "actionCacheOpenerProvider", [](Ref& ref) {
        const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
        // The lambda captures the database pointer and not the Ref, so it does not depend on the
        // Ref after this build and keeps the database alive as long as the opener exists.
        return std::make_shared<ActionCacheOpener>(
            [database](QString userId) -> std::shared_ptr<domain::ActionLocalDatasource> {
                return std::make_shared<domain::ActionLocalDatasourceImpl>(database, std::move(userId));
            });
    }};

const Provider<CommitmentCacheOpener> commitmentCacheOpenerProvider{
    "commitmentCacheOpenerProvider", [](Ref& ref) {
        const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
        return std::make_shared<CommitmentCacheOpener>(
            [database](QString userId) -> std::shared_ptr<domain::CommitmentLocalDatasource> {
                return std::make_shared<domain::CommitmentLocalDatasourceImpl>(database, std::move(userId));
            });
    }};

const Provider<HistoryReadGate> historyReadGateProvider{"historyReadGateProvider", [](Ref& ref) {
                                                            // The value is not used: the watch is there for the
                                                            // dependency alone. Without it one gate would carry
                                                            // over from account to account.
                                                            ref.watch(currentUserIdProvider);
                                                            auto gate = std::make_shared<HistoryReadGate>();
                                                            // The callback holds its own pointer, so the gate
                                                            // still exists when it is disposed. Whoever captured
                                                            // the old gate, such as the previous controller, may
                                                            // still hold it afterwards and then has a disposed
                                                            // one.
                                                            ref.onDispose([gate] { gate->dispose(); });
                                                            return gate;
                                                        }};

// The default returns the same pointer it was given. An override must hold a callable function,
// since the repository entry calls it without testing for an empty one.
const Provider<ActionRepositoryWrapper> actionRepositoryWrapperProvider{
    "actionRepositoryWrapperProvider", [](Ref&) {
        return std::make_shared<ActionRepositoryWrapper>(
            [](Ref&, std::shared_ptr<domain::ActionRepository> online) { return online; });
    }};

const Provider<CommitmentRepositoryWrapper> commitmentRepositoryWrapperProvider{
    "commitmentRepositoryWrapperProvider", [](Ref&) {
        return std::make_shared<CommitmentRepositoryWrapper>(
            [](Ref&, std::shared_ptr<domain::CommitmentRepository> online) { return online; });
    }};

const Provider<domain::ActionRepository> actionRepositoryProvider{
    "actionRepositoryProvider", [](Ref& ref) {
        // The action repository takes the concrete store type, unlike the commitment repository,
        // which accepts any CommitmentLocalDatasource.
        auto local = ref.watch(actionLocalDatasourceImplProvider);
        auto remote = ref.watch(actionRemoteDatasourceProvider);
        const auto gate = ref.watch(historyReadGateProvider);
        // The settings lambda owns a reference to the gate, so the repository can call waitForIdle
        // for its whole life. It must be the gate that the controller gets, or the two would wait
        // on different things.
        std::shared_ptr<domain::ActionRepository> online = std::make_shared<domain::ActionRepositoryImpl>(
            std::move(local), std::move(remote),
            domain::ActionRepositorySettings{.waitForIdle = [gate] { return gate->waitForIdle(); }});
        // Watched, so a changed wrapper rebuilds the repository, and through it the controller.
        const auto wrap = ref.watch(actionRepositoryWrapperProvider);
        return (*wrap)(ref, std::move(online));
    }};

const Provider<domain::CommitmentRepository> commitmentRepositoryProvider{
    "commitmentRepositoryProvider", [](Ref& ref) {
        std::shared_ptr<domain::CommitmentRepository> online = std::make_shared<domain::CommitmentRepositoryImpl>(
            ref.watch(commitmentLocalDatasourceProvider), ref.watch(commitmentRemoteDatasourceProvider));
        const auto wrap = ref.watch(commitmentRepositoryWrapperProvider);
        return (*wrap)(ref, std::move(online));
    }};

// Talks to the HTTP client directly, past the commitment repository and its wrapper, so what an
// override of the wrapper adds does not apply to these reads.
const Provider<domain::CommitmentDetailReader> commitmentDetailReaderProvider{
    "commitmentDetailReaderProvider", [](Ref& ref) -> std::shared_ptr<domain::CommitmentDetailReader> {
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<domain::CommitmentDetailApi>(ref.read(apiClientProvider)->httpClient(), userId);
    }};

const Provider<ActionController::Clock> verdaneClockProvider{
    "verdaneClockProvider",
    [](Ref&) { return std::make_shared<ActionController::Clock>([] { return localTime::now(); }); }};

// Top of the chain: a rebuild of either repository or of the gate also replaces the controller, so
// callers should read it from the container when needed instead of keeping an old pointer.
const Provider<ActionController> actionControllerProvider{
    "actionControllerProvider", [](Ref& ref) {
        // The repositories normally bring this dependency along, but an override may replace them
        // with entries that ignore the account. The direct watch renews the controller even then.
        ref.watch(currentUserIdProvider);
        auto actions = ref.watch(actionRepositoryProvider);
        auto commitments = ref.watch(commitmentRepositoryProvider);
        auto gate = ref.watch(historyReadGateProvider);
        return std::make_shared<ActionController>(
            std::move(actions), std::move(commitments), ref.container(), [gate] { return gate->waitForIdle(); },
            *ref.read(verdaneClockProvider));
    }};

// A reference to the same entry, not a second one: reading, overriding or invalidating either name
// acts on one controller.
const Provider<ActionController>& verdaneControllerProvider = actionControllerProvider;

const Provider<AiAnalysisService> aiAnalysisServiceProvider{
    "aiAnalysisServiceProvider", [](Ref& ref) -> std::shared_ptr<AiAnalysisService> {
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<AiAnalysisServiceImpl>(ref.read(databaseProvider), ref.read(storageServiceProvider),
                                                       userId);
    }};

// The default is a function that does nothing, not an empty std::function, so invalidatePractice
// can call it unchecked. An override has to keep to that.
const Provider<PracticeInvalidation> practiceInvalidationProvider{
    "practiceInvalidationProvider",
    [](Ref&) { return std::make_shared<PracticeInvalidation>([](ProviderContainer&) {}); }};

void invalidatePractice(ProviderContainer& container) { (*container.read(practiceInvalidationProvider))(container); }

}  // namespace verdane
