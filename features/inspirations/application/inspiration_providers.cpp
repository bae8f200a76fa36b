/*
 * Builds the services of one account as a chain of container entries. The store rests on the user,
 * the HTTP client and the database, the reads rest on the store, and the drafts, simple writes and
 * analyses rest on both. For a guest the store is null, and that null passes down the chain, so
 * users of these entries must test for it. The two counters stand outside the chain and start at
 * 0.
 */
#include "features/inspirations/application/inspiration_providers.h"

#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/inspirations/infrastructure/inspiration_analysis.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_simple_writes.h"
#include "features/inspirations/infrastructure/inspiration_store.h"

namespace verdane {

const Provider<InspirationStore> inspirationStoreProvider{
    "inspirationStoreProvider", [](Ref& ref) -> std::shared_ptr<InspirationStore> {
        const QString userId = *ref.watch(currentUserIdProvider);
        auto client = ref.watch(apiClientProvider)->httpClient();
        auto database = ref.watch(databaseProvider);
        // Client and database are watched before this test, so a guest's null depends on the same
        // three entries as a real store.
        if (userId.isEmpty() || userId == QLatin1String("guest")) {
            return nullptr;
        }
        return InspirationStore::make(std::move(client), userId, std::move(database));
    }};

const Provider<InspirationReads> inspirationReadsProvider{
    "inspirationReadsProvider", [](Ref& ref) -> std::shared_ptr<InspirationReads> {
        auto store = ref.watch(inspirationStoreProvider);
        // The pointer is tested before the chosen branch moves it, so the move cannot turn a valid
        // store into null.
        return store ? std::make_shared<InspirationReads>(std::move(store)) : nullptr;
    }};

const Provider<InspirationDrafts> inspirationDraftsProvider{
    "inspirationDraftsProvider", [](Ref& ref) -> std::shared_ptr<InspirationDrafts> {
        auto store = ref.watch(inspirationStoreProvider);
        auto reads = ref.watch(inspirationReadsProvider);
        // Testing the store is enough: the reads are built from the same store entry and are null
        // exactly when it is.
        return store ? std::make_shared<InspirationDrafts>(std::move(store), std::move(reads)) : nullptr;
    }};

const Provider<InspirationSimpleWrites> inspirationSimpleWritesProvider{
    "inspirationSimpleWritesProvider", [](Ref& ref) -> std::shared_ptr<InspirationSimpleWrites> {
        auto store = ref.watch(inspirationStoreProvider);
        auto reads = ref.watch(inspirationReadsProvider);
        return store ? std::make_shared<InspirationSimpleWrites>(std::move(store), std::move(reads)) : nullptr;
    }};

const Provider<InspirationAnalysis> inspirationAnalysisProvider{
    "inspirationAnalysisProvider", [](Ref& ref) -> std::shared_ptr<InspirationAnalysis> {
        auto store = ref.watch(inspirationStoreProvider);
        auto reads = ref.watch(inspirationReadsProvider);
        // This watch ties the analyses to the agent client as well, which the drafts and simple
        // writes do not depend on.
        auto agents = ref.watch(aiInvocationsProvider);
        return store ? std::make_shared<InspirationAnalysis>(std::move(store), std::move(reads), std::move(agents))
                     : nullptr;
    }};

const Provider<StateController<int>> inspirationRefreshProvider =
    makeStateProvider<int>(QStringLiteral("inspirationRefreshProvider"), [](Ref&) { return 0; });

const Provider<StateController<int>> inspirationSearchRequestProvider =
    makeStateProvider<int>(QStringLiteral("inspirationSearchRequestProvider"), [](Ref&) { return 0; });

// The number carries no data of its own, the change is the request: a first raise turns 0 into 1,
// a second one 1 into 2.
void raiseInspirationCounter(ProviderContainer& container, const Provider<StateController<int>>& counter) {
    const auto controller = container.read(counter);
    controller->setState(controller->state() + 1);
}

}  // namespace verdane
