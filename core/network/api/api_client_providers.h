#pragma once
// The container's entries for the REST client and its HTTP client.
#include "core/di/provider.h"
#include "core/network/interceptors/retry_interceptor.h"

namespace verdane {

class ApiClient;
class HttpClient;

// How the retry step waits before another attempt; empty: a timer of the delay's length.
extern const Provider<RetryInterceptor::Delay> apiRetryDelayProvider;
// Built once from the storage service, the network availability and the diagnostics store.
extern const Provider<ApiClient> apiClientProvider;
// The ApiClient's own HTTP client.
extern const Provider<HttpClient> httpClientProvider;

}  // namespace verdane
