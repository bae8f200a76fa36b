/*
 * Sends JSON requests through one shared HTTP client and reports that client's failures as
 * diagnostic exceptions. The constructor sets up the client and its interceptors. Reads go
 * straight to send(), which awaits the request and translates its failure; post, patch and delete
 * wrap theirs in a lambda for write(), which checks first and then uses send() too.
 */
#include "core/network/api/api_client.h"

#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_retry_rule.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/interceptors/expected_api_endpoint_interceptor.h"
#include "core/network/interceptors/network_availability_interceptor.h"
#include "core/network/http/platform_client.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/storage/storage_service.h"

namespace verdane {

namespace {

// No body gives an empty RequestBody, whereas a Json null that is present is passed on as a value.
RequestBody jsonBody(std::optional<Json> body) {
    if (!body) {
        return {};
    }
    return std::move(*body);
}

}  // namespace

HttpBaseOptions apiBaseOptions(const ApiConfig& config) {
    HttpBaseOptions options;
    options.baseUrl = config.apiBaseUrl();
    options.connectTimeout = std::chrono::seconds(30);
    options.receiveTimeout = std::chrono::seconds(30);
    options.sendTimeout = std::chrono::seconds(30);
    options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    options.maxAnswerBytes = config.maxAnswerBytes();
    return options;
}

// Members are initialized in the order the class declares them, whatever the order written here.
// diagnostics_ must be declared before authInterceptor_ and config_ before httpClient_, since the
// later ones are built from them. Without sessions a plain Interceptor takes the place of the
// authentication one.
ApiClient::ApiClient(std::shared_ptr<StorageService> storage, std::shared_ptr<NetworkAvailability> availability,
                     std::shared_ptr<DiagnosticStore> diagnostics, Settings settings)
    : diagnostics_(std::move(diagnostics)),
      config_(std::move(settings.config)),
      authInterceptor_(settings.sessions ? std::make_shared<AuthInterceptor>(settings.sessions, diagnostics_)
                                         : std::make_shared<Interceptor>()),
      httpClient_(createPlatformClient(apiBaseOptions(config_))) {
    httpClient_->addInterceptor(std::make_shared<DiagnosticInterceptor>(diagnostics_));
    // Without an availability source the interceptor is left out, so it is never built around a
    // null pointer.
    if (availability) {
        httpClient_->addInterceptor(std::make_shared<NetworkAvailabilityInterceptor>(std::move(availability)));
    }
    httpClient_->addInterceptor(std::make_shared<ExpectedApiEndpointInterceptor>(config_));
    httpClient_->addInterceptor(authInterceptor_);
    httpClient_->addInterceptor(std::make_shared<LocaleInterceptor>(std::move(storage)));
    // Which requests are repeated is fixed by the rule here, while the delay between attempts
    // comes from the caller's settings.
    RetryInterceptor::Settings retry;
    retry.rule = shouldRetryApiRequest;
    retry.delay = std::move(settings.retryDelay);
    httpClient_->addInterceptor(std::make_shared<RetryInterceptor>(httpClient_, std::move(retry)));
}

QCoro::Task<HttpResponse> ApiClient::send(QCoro::Task<HttpResponse> request) {
    // The local copy keeps the store alive across the wait. Nothing after the co_await touches a
    // member, so the request can finish even if this ApiClient is gone by then. The store must not
    // be null, as the failure path dereferences it.
    const std::shared_ptr<DiagnosticStore> diagnostics = diagnostics_;
    std::optional<HttpResponse> response;
    try {
        response = co_await std::move(request);
    } catch (const HttpClientException& failure) {
        // Only an HttpClientException is translated; an exception of another type leaves the task
        // as it is.
        std::rethrow_exception(diagnosticException(failure, *diagnostics));
    }
    co_return std::move(*response);
}

// A GET inside a page read is recorded by (or answered from) that read's snapshot.
QCoro::Task<HttpResponse> ApiClient::get(QString path, QueryParameters queryParameters, HttpOptions options) {
    if (const std::shared_ptr<ReadSnapshot> snapshot = ReadSnapshot::current()) {
        // The token is copied out before `options` is moved. The order in which call arguments are
        // evaluated is not fixed, so reading options.cancelToken inside the call could find it
        // already moved from.
        std::shared_ptr<CancelToken> token = options.cancelToken;
        return send(snapshot->get(httpClient_, std::move(path), std::move(token), std::move(options),
                                  std::move(queryParameters)));
    }
    return send(httpClient_->get(std::move(path), std::move(queryParameters), std::move(options)));
}

// Writes are refused inside a page read; the refusal is the task's failure.
QCoro::Task<HttpResponse> ApiClient::write(std::function<QCoro::Task<HttpResponse>()> request) {
    // This comes before request() is called, so a refused write never creates its HTTP task.
    ReadSnapshot::requireOutsideReadScope();
    // `request` is a by-value parameter and lives in the coroutine's frame, so what the lambda
    // captured stays valid until the sending ends.
    auto sending = send(request());
    co_return co_await std::move(sending);
}

QCoro::Task<HttpResponse> ApiClient::post(QString path, std::optional<Json> body, HttpOptions options) {
    // The call moves the captured values out, which is why the lambda is mutable and good for one
    // call only; write() makes just one. A repeat has to happen further down, in the client's
    // retry interceptor, and not by calling this again.
    return write([this, path = std::move(path), body = std::move(body), options = std::move(options)]() mutable {
        return httpClient_->post(std::move(path), jsonBody(std::move(body)), std::move(options));
    });
}

QCoro::Task<HttpResponse> ApiClient::patch(QString path, std::optional<Json> body, HttpOptions options) {
    return write([this, path = std::move(path), body = std::move(body), options = std::move(options)]() mutable {
        return httpClient_->patch(std::move(path), jsonBody(std::move(body)), std::move(options));
    });
}

QCoro::Task<HttpResponse> ApiClient::deleteRequest(QString path, HttpOptions options) {
    return write([this, path = std::move(path), options = std::move(options)]() mutable {
        return httpClient_->deleteRequest(std::move(path), {}, std::move(options));
    });
}

}  // namespace verdane
