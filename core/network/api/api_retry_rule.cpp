/*
 * Puts the API's own exclusions before the general retry rule: each check here can only rule a
 * repeat out, and what passes them all is decided by the default rule with the attempt number.
 */
#include "core/network/api/api_retry_rule.h"

#include "core/network/api/request_extra.h"
#include "core/network/interceptors/retry_interceptor.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_request_checks.h"

namespace verdane {

bool shouldRetryApiRequest(const HttpClientException& failure, int attempt) {
    const HttpRequestOptions& request = failure.requestOptions();
    if (requestExtra::holdsBool(request.extra, requestExtra::disableRetry, true)) {
        return false;
    }
    const QString method = request.method.toUpper();
    // Repeating a write such as POST could carry it out twice when only the answer was lost.
    if (method != QLatin1String("GET") && method != QLatin1String("HEAD") && method != QLatin1String("OPTIONS")) {
        return false;
    }
    // An answer past the bound would be as long again.
    const WindowsHttpError* transport = failure.errorAs<WindowsHttpError>();
    if (transport && transport->code() == windowsHttpLimits::answerTooLarge) {
        return false;
    }
    return RetryInterceptor::defaultRule(failure, attempt);
}

}  // namespace verdane
