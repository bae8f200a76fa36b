#pragma once
// The one REST client of the service's API: a single HTTP client on the API
// base address with the chain diagnostics, network availability,
// expected-endpoint guard, authorization, locale and retry, in that order.
// Its methods fail with NetworkException (no answer) or ServerException.
#include "core/di/provider.h"
#include "core/json/json.h"
#include "core/platform/api_config.h"
#include "core/network/http/http_client.h"
#include "core/network/interceptors/locale_interceptor.h"
#include "core/network/api/network_availability.h"
#include "core/network/interceptors/retry_interceptor.h"

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class AuthSessionPort;
class DiagnosticStore;
class StorageService;

// 30 s timeouts, JSON headers, the API origin followed by "/api", the config's answer bound.
HttpBaseOptions apiBaseOptions(const ApiConfig& config);

class ApiClient {
public:
    struct Settings {
        ApiConfig config = ApiConfig::fromEnvironment();
        // The retry step's wait; a timer unless given.
        RetryInterceptor::Delay retryDelay;
        // The sign-in session store the authorization step works with; none: requests pass unauthorized.
        std::shared_ptr<AuthSessionPort> sessions;
    };

    // `availability` may be null: the chain then has no availability step.
    ApiClient(std::shared_ptr<StorageService> storage, std::shared_ptr<NetworkAvailability> availability,
              std::shared_ptr<DiagnosticStore> diagnostics, Settings settings);
    ApiClient(std::shared_ptr<StorageService> storage, std::shared_ptr<NetworkAvailability> availability,
              std::shared_ptr<DiagnosticStore> diagnostics)
        : ApiClient(std::move(storage), std::move(availability), std::move(diagnostics), Settings{}) {}

    const std::shared_ptr<HttpClient>& httpClient() const { return httpClient_; }
    // The authorization step (an AuthInterceptor when a session store was given).
    const std::shared_ptr<Interceptor>& authInterceptor() const { return authInterceptor_; }
    const ApiConfig& config() const { return config_; }

    QCoro::Task<HttpResponse> get(QString path, QueryParameters queryParameters = {}, HttpOptions options = {});
    QCoro::Task<HttpResponse> post(QString path, std::optional<Json> body = std::nullopt, HttpOptions options = {});
    QCoro::Task<HttpResponse> patch(QString path, std::optional<Json> body = std::nullopt, HttpOptions options = {});
    QCoro::Task<HttpResponse> deleteRequest(QString path, HttpOptions options = {});

private:
    // Runs one request; a client failure becomes the exception the user sees.
    QCoro::Task<HttpResponse> send(QCoro::Task<HttpResponse> request);
    QCoro::Task<HttpResponse> write(std::function<QCoro::Task<HttpResponse>()> request);

    std::shared_ptr<DiagnosticStore> diagnostics_;
    ApiConfig config_;
    std::shared_ptr<Interceptor> authInterceptor_;
    std::shared_ptr<HttpClient> httpClient_;
};

}  // namespace verdane
