/*
 * Wires the REST client from other entries of the container. The HTTP client is taken out of the
 * ApiClient instead of being built apart, so requests made through either entry pass the same
 * chain.
 */
#include "core/network/api/api_client_providers.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/api/network_availability.h"
#include "core/network/interceptors/auth_session_port.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"

namespace verdane {

const Provider<RetryInterceptor::Delay> apiRetryDelayProvider{
    "apiRetryDelayProvider", [](Ref&) { return std::make_shared<RetryInterceptor::Delay>(); }};

const Provider<ApiClient> apiClientProvider{
    "apiClientProvider", [](Ref& ref) {
        ApiClient::Settings settings;
        // Copies the wait function; the default entry holds an empty one, which leaves the client
        // on its timer.
        settings.retryDelay = *ref.read(apiRetryDelayProvider);
        settings.sessions = ref.read(authSessionPortProvider);
        return std::make_shared<ApiClient>(ref.read(storageServiceProvider), ref.read(networkAvailabilityProvider),
                                           ref.read(diagnosticStoreProvider), std::move(settings));
    }};

const Provider<HttpClient> httpClientProvider{"httpClientProvider",
                                              [](Ref& ref) { return ref.read(apiClientProvider)->httpClient(); }};

}  // namespace verdane
