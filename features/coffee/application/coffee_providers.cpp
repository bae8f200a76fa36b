/*
 * Supplies the coffee repository for the current account, wiring the account's document store, a
 * user API, the shared HTTP client, the database and a clock together.
 */
#include "features/coffee/application/coffee_providers.h"

#include "core/database/account_document_store.h"
#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "features/coffee/application/coffee_session.h"
#include "features/coffee/infrastructure/coffee_repository.h"
#include "features/offline_records/application/offline_providers.h"

namespace verdane {

const Provider<CoffeeRepository> coffeeRepositoryProvider{
    "coffeeRepositoryProvider", [](Ref& ref) {
        // Only the store is watched, so a new store rebuilds the repository; the other
        // dependencies are just read. The API takes its user id from that same store, so both
        // belong to one account.
        const std::shared_ptr<AccountDocumentStore> store = ref.watch(accountDocumentStoreProvider);
        if (!store) {
            throw UserApiException(QStringLiteral("请先登录"));
        }
        const std::shared_ptr<HttpClient> client = ref.read(apiClientProvider)->httpClient();
        return std::make_shared<CoffeeRepository>(std::make_shared<UserApi>(client, store->userId()), client, store,
                                                  ref.read(databaseProvider), *ref.read(coffeeClockProvider));
    }};

}  // namespace verdane
