/*
 * Observes the chain without answering or rejecting a request itself. The tracker it reports to is
 * shared, so other holders see the same state.
 */
#pragma once
// The chain step that feeds NetworkAvailability with every request's start, answer and failure.
#include "core/network/api/interceptor.h"
#include "core/network/api/network_availability.h"

#include <memory>

namespace verdane {

class NetworkAvailabilityInterceptor : public Interceptor {
public:
    // The tracker must not be null, since the handlers use it without a check.
    explicit NetworkAvailabilityInterceptor(std::shared_ptr<NetworkAvailability> availability)
        : availability_(std::move(availability)) {}

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override;
    QCoro::Task<ResponseResult> onResponse(HttpResponse response) override;
    QCoro::Task<FailureResult> onError(HttpClientException failure) override;
    // Gives out the tracker itself, not a copy of its state.
    const std::shared_ptr<NetworkAvailability>& availability() const { return availability_; }

private:
    std::shared_ptr<NetworkAvailability> availability_;
};

}  // namespace verdane
