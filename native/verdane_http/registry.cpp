/*
 * Holds the requests by id for the exports. Callers get a shared_ptr, so a request that a call has
 * found stays alive after take() removes it from the map. mutex_ guards the map alone and is not
 * held while a request works.
 */
#include "registry.h"

#include <curl/curl.h>

namespace verdane::http {

namespace {

struct CurlRuntime {
    CurlRuntime() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

Registry& Registry::instance() {
    // Statics are destroyed in reverse order of construction, so these two lines must keep their
    // order.
    static CurlRuntime runtime;
    static Registry registry;
    return registry;
}

Registry::~Registry() {
    std::unordered_map<int64_t, std::shared_ptr<Request>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(requests_);
    }
    // Done outside the lock, because release() may wait for a running step.
    for (auto& [id, request] : left) {
        request->release();
    }
}

int64_t Registry::add(std::shared_ptr<Request> request) {
    std::lock_guard lock(mutex_);
    const int64_t id = nextId_.fetch_add(1);
    requests_.emplace(id, std::move(request));
    return id;
}

std::shared_ptr<Request> Registry::find(int64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(id);
    return found != requests_.end() ? found->second : nullptr;
}

std::shared_ptr<Request> Registry::take(int64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(id);
    if (found == requests_.end()) {
        return nullptr;
    }
    std::shared_ptr<Request> request = std::move(found->second);
    requests_.erase(found);
    return request;
}

uint32_t Registry::size() {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(requests_.size());
}

}  // namespace verdane::http
