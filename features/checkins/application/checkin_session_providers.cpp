/*
 * Builds the check-in document store and the session repository on top of it, then offers that
 * repository again under its feedback interface. Each entry watches what it is built from, so a
 * change further down reaches the entries above it.
 */
#include "features/checkins/application/checkin_session_providers.h"

#include "core/database/account_document_store.h"
#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "features/auth/application/auth_providers.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"

namespace verdane {

const Provider<AccountDocumentStore> checkinDocumentsProvider{
    "checkinDocumentsProvider", [](Ref& ref) {
        // The id is dereferenced unchecked, so a user must be present before this entry is read.
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
        const std::shared_ptr<AppDatabase> database = ref.watch(databaseProvider);
        const QString baseUrl = client->httpClient()->options().baseUrl;
        // The scope joins server and user, which keeps the documents of two accounts in one
        // database apart.
        return std::make_shared<AccountDocumentStore>(database, readAccountScope(baseUrl, userId));
    }};

const Provider<CheckinSessionRepository> checkinSessionRepositoryProvider{
    "checkinSessionRepositoryProvider", [](Ref& ref) {
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
        return std::make_shared<CheckinSessionRepository>(std::make_shared<UserApi>(client->httpClient(), userId),
                                                          ref.watch(checkinDocumentsProvider));
    }};

const Provider<CheckinFeedbackGateway> checkinFeedbackGatewayProvider{
    "checkinFeedbackGatewayProvider", [](Ref& ref) -> std::shared_ptr<CheckinFeedbackGateway> {
        // Hands out the same repository instance, so feedback orders and session calls share its
        // state.
        return ref.watch(checkinSessionRepositoryProvider);
    }};

}  // namespace verdane
