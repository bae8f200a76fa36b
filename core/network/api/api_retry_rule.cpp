#include "core/network/api/api_retry_rule.h"

#include "core/network/api/request_extra.h"
#include "core/network/interceptors/retry_interceptor.h"

namespace verdane {

bool shouldRetryApiRequest(const HttpClientException& failure, int attempt) {
    const HttpRequestOptions& request = failure.requestOptions();
    if (requestExtra::holdsBool(request.extra, requestExtra::disableRetry, true)) {
        return false;
    }
    const QString method = request.method.toUpper();
    if (method != QLatin1String("GET") && method != QLatin1String("HEAD") && method != QLatin1String("OPTIONS")) {
        return false;
    }
    return RetryInterceptor::defaultRule(failure, attempt);
}

}  // namespace verdane
