#pragma once
// The chain step that refuses, before anything else runs, every request whose
// full address is not on the expected API endpoint.
#include "core/platform/api_config.h"
#include "core/network/api/interceptor.h"

namespace verdane {

class ExpectedApiEndpointInterceptor : public Interceptor {
public:
    explicit ExpectedApiEndpointInterceptor(ApiConfig config) : config_(std::move(config)) {}

    // Passes an expected address on; else sets `localDiagnosticCode` to
    // "CLIENT_ENDPOINT_BLOCKED" and rejects as a connection error.
    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override;

private:
    ApiConfig config_;
};

}  // namespace verdane
