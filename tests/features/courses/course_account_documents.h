#pragma once
// The account documents a signed-in test's courses repository keeps, opened
// on their own as the repository's provider opens them (owned by [API base,
// user]), so a test can seed a journal record or read the course cache.
#include "core/database/account_document_store.h"
#include "core/database/database_provider.h"
#include "core/di/provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/http/http_client.h"
#include "core/network/snapshots/read_snapshot_store.h"

#include <memory>

namespace verdane::test {

inline std::shared_ptr<AccountDocumentStore> courseAccountDocuments(ProviderContainer& container, const QString& userId) {
    const QString baseUrl = container.read(apiClientProvider)->httpClient()->options().baseUrl;
    return std::make_shared<AccountDocumentStore>(container.read(databaseProvider), readAccountScope(baseUrl, userId));
}

}  // namespace verdane::test
