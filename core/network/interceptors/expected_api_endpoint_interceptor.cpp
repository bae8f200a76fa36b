/*
 * Checks a request's full address against the configured API endpoint. A match goes on unchanged;
 * anything else ends here as a connection error that carries a diagnostic code and a message for
 * the user.
 */
#include "core/network/interceptors/expected_api_endpoint_interceptor.h"

#include "core/network/api/interceptor_phases.h"
#include "core/network/api/request_extra.h"

namespace verdane {

namespace {

// Evaluated during static initialization for its side effect; the value itself is not read.
[[maybe_unused]] const bool endpointPhasesDeclared =
    interceptorPhases::declare(typeid(ExpectedApiEndpointInterceptor), interceptorPhases::request);

}  // namespace

QCoro::Task<Interceptor::RequestResult> ExpectedApiEndpointInterceptor::onRequest(HttpRequestOptions options) {
    if (config_.isExpectedApiUri(options.uri())) {
        co_return options;
    }
    // Set before the exception is built from these options, so that the failure carries the code.
    options.extra.insert(requestExtra::localDiagnosticCode, QStringLiteral("CLIENT_ENDPOINT_BLOCKED"));
    const QString text = QStringLiteral("已阻止非当前环境的 HTTPS API 请求");
    co_return Reject{HttpClientException(HttpFailureKind::connectionError, options, text,
                                         std::make_exception_ptr(HttpErrorText(text)))};
}

}  // namespace verdane
