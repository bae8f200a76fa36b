#pragma once
// The process-wide table of requests by id. Ids start at 1 and are never
// reused; every export works on its own shared reference, so a concurrent
// release never destroys a request under a running call.
#include "connection_share.h"
#include "request.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace verdane::http {

class Registry {
public:
    // The one registry; libcurl is initialised before it is made, so that it
    // is destroyed (releasing what is left) before OpenSSL's clean-up at exit.
    static Registry& instance();
    ~Registry();

    int64_t add(std::shared_ptr<Request> request);
    std::shared_ptr<Request> find(int64_t id);
    std::shared_ptr<Request> take(int64_t id);
    uint32_t size();
    ConnectionShares& connectionShares() { return connectionShares_; }

private:
    Registry() = default;

    // Closes the idle connections at exit, before OpenSSL's clean-up.
    ConnectionShares connectionShares_;
    std::mutex mutex_;
    std::unordered_map<int64_t, std::shared_ptr<Request>> requests_;
    std::atomic<int64_t> nextId_{1};
};

}  // namespace verdane::http
