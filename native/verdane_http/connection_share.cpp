/*
 * Keeps connections, TLS sessions, DNS answers and one trust store alive between requests. A
 * request borrows a multi handle with lend() and gives it back with takeBack(), so the idle list
 * holds just the handles no request is using. The share object, the trust store and the idle list
 * have separate locks, so building a store does not hold up a request that is borrowing a handle.
 * ConnectionShares::current() picks the share for a new request by comparing file stamps.
 */
#include "connection_share.h"

#include "trust_store.h"

#include <algorithm>
#include <new>

namespace verdane::http {

namespace {

// Enough for the requests a client runs side by side; more idle handles would
// only hold connections the server is about to close.
constexpr size_t kMostIdleMultis = 8;

}  // namespace

ConnectionShare::ConnectionShare(std::string extraCaFile) : extraCaFile_(std::move(extraCaFile)) {
    share_ = curl_share_init();
    const bool ok = share_ != nullptr && curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
                    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &ConnectionShare::lock) == CURLSHE_OK &&
                    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &ConnectionShare::unlock) == CURLSHE_OK &&
                    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK &&
                    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    // The destructor does not run when a constructor throws, so the share object is freed here.
    if (!ok) {
        curl_share_cleanup(share_);
        throw std::bad_alloc();
    }
}

ConnectionShare::~ConnectionShare() {
    // The idle connections close first: closing may still reach the share.
    for (const IdleMulti& idle : idle_) {
        curl_multi_cleanup(idle.multi);
        curl_easy_cleanup(idle.easy);
    }
    curl_share_cleanup(share_);
    X509_STORE_free(store_);
}

X509_STORE* ConnectionShare::trustStore() {
    std::lock_guard lock(storeMutex_);
    if (store_ == nullptr) {
        store_ = buildTrustStore(extraCaFile_);
        if (store_ == nullptr) {
            return nullptr;
        }
    }
    // The caller's reference comes on top of the one kept here, so either side may free its own
    // first. A failed build leaves store_ null and the next call tries again.
    X509_STORE_up_ref(store_);
    return store_;
}

ConnectionShare::Lent ConnectionShare::lend(const std::string& origin) {
    {
        std::lock_guard lock(idleMutex_);
        const auto found = std::find_if(idle_.rbegin(), idle_.rend(),
                                        [&origin](const IdleMulti& idle) { return idle.origin == origin; });
        if (found != idle_.rend()) {
            const Lent lent{found->multi, found->easy};
            // base() of a reverse iterator lies one element further on, hence the extra step: a
            // match on the last of three elements gives index 2.
            idle_.erase(std::next(found).base());
            return lent;
        }
    }
    return {curl_multi_init(), nullptr};
}

void ConnectionShare::takeBack(CURLM* multi, CURL* easy, const std::string& origin) {
    IdleMulti evicted{{}, nullptr, nullptr};
    try {
        std::lock_guard lock(idleMutex_);
        idle_.push_back({origin, multi, easy});
        if (idle_.size() > kMostIdleMultis) {
            evicted = std::move(idle_.front());
            idle_.erase(idle_.begin());
        }
    } catch (const std::bad_alloc&) {
        // When the list cannot grow, the handles just returned are closed instead of leaking.
        evicted = {{}, multi, easy};
    }
    curl_multi_cleanup(evicted.multi);
    curl_easy_cleanup(evicted.easy);
}

void ConnectionShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<ConnectionShare*>(self)->dataLocks_[data].lock();
}

void ConnectionShare::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<ConnectionShare*>(self)->dataLocks_[data].unlock();
}

std::shared_ptr<ConnectionShare> ConnectionShares::current(const std::string& extraCaFile) {
    const FileStamp wanted = stampOf(extraCaFile);
    // Declared before the lock so that it is destroyed after it: ending the old share may close
    // connections, which should not happen under mutex_.
    std::shared_ptr<ConnectionShare> replaced;
    std::lock_guard lock(mutex_);
    if (current_ == nullptr || !(stamp_ == wanted)) {
        replaced = std::move(current_);
        current_ = std::make_shared<ConnectionShare>(extraCaFile);
        stamp_ = wanted;
    }
    return current_;
}

}  // namespace verdane::http
