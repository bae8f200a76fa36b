/*
 * Keeps the requests in a vector behind one mutex; readers get a copy, so they look at it without
 * the lock.
 */
#include "request_log.h"

namespace verdane::test_service {

void RequestLog::add(ServiceRequest request) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(request));
}

std::vector<ServiceRequest> RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace verdane::test_service
