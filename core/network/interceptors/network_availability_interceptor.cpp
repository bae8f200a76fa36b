/*
 * Reports to one shared NetworkAvailability and then hands on the object it was given. An answer
 * is reported through the request options it carries, a failure as the whole exception.
 */
#include "core/network/interceptors/network_availability_interceptor.h"

namespace verdane {

QCoro::Task<Interceptor::RequestResult> NetworkAvailabilityInterceptor::onRequest(HttpRequestOptions options) {
    availability_->started(options);
    co_return options;
}

// The status is not looked at: an answer that reaches this step counts as connected.
QCoro::Task<Interceptor::ResponseResult> NetworkAvailabilityInterceptor::onResponse(HttpResponse response) {
    availability_->connected(response.requestOptions);
    co_return response;
}

QCoro::Task<Interceptor::FailureResult> NetworkAvailabilityInterceptor::onError(HttpClientException failure) {
    availability_->failed(failure);
    co_return failure;
}

}  // namespace verdane
