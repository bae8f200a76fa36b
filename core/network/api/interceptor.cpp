/*
 * Supplies handlers that hand back the value they were given, so a step overrides just the phases
 * it works in.
 */
#include "core/network/api/interceptor.h"

namespace verdane {

QCoro::Task<Interceptor::RequestResult> Interceptor::onRequest(HttpRequestOptions options) { co_return options; }

QCoro::Task<Interceptor::ResponseResult> Interceptor::onResponse(HttpResponse response) { co_return response; }

QCoro::Task<Interceptor::FailureResult> Interceptor::onError(HttpClientException failure) { co_return failure; }

}  // namespace verdane
