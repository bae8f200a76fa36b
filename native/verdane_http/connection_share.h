#pragma once
// What the requests that trust the same certificates share, so that a
// request to a host seen before skips the TCP and TLS handshakes:
//  - one libcurl share object with the TLS session and DNS caches, locked
//    per kind of data, since transfers run on several threads at once;
//  - idle multi handles, each keeping the connections its last transfer left
//    open, with the easy handle of that transfer (reset, so that it holds
//    none of the finished request's options) for the next request to reuse.
//    A multi handle is lent to one request at a time, so a connection is only
//    ever touched by one thread. libcurl's connection cache is
//    deliberately not put in the share object: libcurl does not support
//    sharing it between concurrently running threads.
// A change of the trusted certificates starts a new share (ConnectionShares),
// so no connection or TLS session verified against other certificates is
// ever used again. Every request keeps its share alive until its easy handle
// is gone; the share's destructor closes the idle connections before it
// frees the share object.
#include "file_stamp.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace verdane::http {

class ConnectionShare {
public:
    // Throws std::bad_alloc when libcurl cannot make the share object.
    explicit ConnectionShare(std::string extraCaFile);
    ~ConnectionShare();
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;

    // For CURLOPT_SHARE.
    CURLSH* handle() const { return share_; }
    // A reference to the trust store, built at the first call, which the
    // caller frees with X509_STORE_free; null when it cannot be made.
    X509_STORE* trustStore();
    // A multi handle and, when one is idle with it, a reset easy handle.
    struct Lent {
        CURLM* multi = nullptr;
        CURL* easy = nullptr;
    };
    // The idle handles that last served `origin`, else a new multi handle
    // without an easy one; the multi handle is null when none can be made.
    Lent lend(const std::string& origin);
    // Takes back a lent multi handle whose transfer completed (no easy handle
    // attached) with its reset easy handle (or null); the oldest idle ones
    // beyond a few are cleaned up.
    void takeBack(CURLM* multi, CURL* easy, const std::string& origin);

private:
    struct IdleMulti {
        std::string origin;
        CURLM* multi;
        CURL* easy;
    };

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);

    const std::string extraCaFile_;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> dataLocks_;
    CURLSH* share_ = nullptr;

    std::mutex storeMutex_;
    X509_STORE* store_ = nullptr;

    std::mutex idleMutex_;
    std::vector<IdleMulti> idle_;  // oldest first
};

// The share for the current version of the extra CA file.
class ConnectionShares {
public:
    // A new share when the file's name, size or modification time differs
    // from the last call's; the old share ends with its last request.
    std::shared_ptr<ConnectionShare> current(const std::string& extraCaFile);

private:
    std::mutex mutex_;
    FileStamp stamp_;
    std::shared_ptr<ConnectionShare> current_;
};

}  // namespace verdane::http
