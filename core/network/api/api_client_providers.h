#pragma once
// The container's entries for the REST client and its HTTP client.
#include "core/di/provider.h"

namespace verdane {

class ApiClient;
class HttpClient;

// Built once from the storage service, the network availability and the diagnostics store.
extern const Provider<ApiClient> apiClientProvider;
// The ApiClient's own HTTP client.
extern const Provider<HttpClient> httpClientProvider;

}  // namespace verdane
