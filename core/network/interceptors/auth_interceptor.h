#pragma once
// The authorization step of the API client's chain: the bearer token on every
// request but the public sign-in paths, a refresh before sending when one is
// due, "ACCOUNT_CHANGED" when the signed-in account changed while a request
// was under way, session problems as a synthetic failed answer, and one
// refresh and one replay on a fresh client after a 401 (an HTTP 401, or a
// success status whose envelope code is 401).
#include "core/di/provider.h"
#include "core/network/api/interceptor.h"
#include "core/network/interceptors/auth_session_port.h"

#include <memory>

namespace verdane {

class AuthSessionProblem;
class DiagnosticStore;

class AuthInterceptor : public Interceptor {
public:
    AuthInterceptor(std::shared_ptr<AuthSessionPort> sessions, std::shared_ptr<DiagnosticStore> diagnostics);

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override;
    QCoro::Task<ResponseResult> onResponse(HttpResponse response) override;
    QCoro::Task<FailureResult> onError(HttpClientException failure) override;

    // True when the session store holds credentials (loading it the first time).
    QCoro::Task<bool> isLoggedIn();
    // Ends the local session of this device, whatever sign-in is current.
    QCoro::Task<> logout();

    const std::shared_ptr<AuthSessionPort>& sessions() const { return sessions_; }

    static bool isPublicPath(const QString& path);
    // The failure every caller reads like a refusal of the service.
    static HttpClientException problemFailure(HttpRequestOptions options, const AuthSessionProblem& problem);
    static HttpClientException accountChanged(HttpRequestOptions options);
    static bool isUnauthorized(const HttpResponse& response);

private:
    struct Recovery;
    QCoro::Task<Recovery> recoverUnauthorized(HttpClientException failure);
    QCoro::Task<HttpResponse> replay(HttpRequestOptions request, QString context);

    std::shared_ptr<AuthSessionPort> sessions_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
};

// The API client's authorization step; null when the program has no session store.
extern const Provider<AuthInterceptor> authInterceptorProvider;

}  // namespace verdane
