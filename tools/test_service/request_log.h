#pragma once
// Every request the service received since the last reset, in arrival order.
#include "service_request.h"

#include <mutex>
#include <vector>

namespace verdane::test_service {

class RequestLog {
public:
    void add(ServiceRequest request);
    std::vector<ServiceRequest> entries() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<ServiceRequest> entries_;
};

}  // namespace verdane::test_service
