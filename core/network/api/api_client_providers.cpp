#include "core/network/api/api_client_providers.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/api/network_availability.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"

namespace verdane {

const Provider<ApiClient> apiClientProvider{"apiClientProvider", [](Ref& ref) {
    return std::make_shared<ApiClient>(ref.read(storageServiceProvider), ref.read(networkAvailabilityProvider),
                                       ref.read(diagnosticStoreProvider));
}};

const Provider<HttpClient> httpClientProvider{
    "httpClientProvider", [](Ref& ref) { return ref.read(apiClientProvider)->httpClient(); }};

}  // namespace verdane
