#pragma once
// One HTTPS request: a libcurl easy handle in a multi handle that the step
// functions drive on their caller's thread, so a small request costs no hop
// to another thread and back. The multi handle is lent by the request's
// ConnectionShare and goes back to it, with the connection kept open, only
// when the transfer completed. Each step drives the transfer until what it
// waits for arrives; cancel, from any thread, wakes the step's poll at once,
// and every step's timeout bounds its wait.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace verdane::http {

class ConnectionShare;
class ConnectionShares;

struct RequestOptions {
    std::string url;
    std::string method;
    uint32_t length = 0;
    int32_t connectMs = 0;
    int32_t sendMs = 0;
    int32_t receiveMs = 0;
    bool decompress = false;
};

class Request {
public:
    // Prepares the transfer; a URL or method that cannot be used is recorded
    // as the request's error, so that its first step fails.
    Request(const RequestOptions& options, ConnectionShares& shares);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    bool send(const std::string& headerLines);
    bool write(const uint8_t* bytes, uint32_t count);
    bool receive();
    int32_t read(uint8_t* buffer, uint32_t capacity);

    uint32_t status();
    const char16_t* headers();
    uint32_t error();
    uint32_t secureFlags();

    void cancel();
    // Cancels, waits until a step running on another thread has returned and
    // ends the transfer: later steps fail without touching libcurl.
    void release();

private:
    using Lock = std::unique_lock<std::mutex>;

    void open(const RequestOptions& options, ConnectionShares& shares);
    bool setOption(CURLcode result);

    // Drive the transfer; only the thread holding stepMutex_ calls them.
    template <typename Ready>
    bool drive(Ready ready, int64_t timeoutMs, uint32_t endedCode);
    void perform();
    void transferDone(CURLcode result);
    void updatePause();
    void closeTransfer();

    // Callers hold mutex_.
    void record(uint32_t code);
    bool failed() const;
    size_t bodySize() const { return body_.size() - bodyStart_; }
    // The step's outcome once it has one: true when `ready` holds, false on an
    // error, a cancel or the end of the transfer (recording `endedCode` when
    // nothing else was recorded); `readyFirst` lets `ready` win over a failure.
    template <typename Ready>
    std::optional<bool> outcome(Ready& ready, uint32_t endedCode, bool readyFirst);

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onUpload(char* buffer, size_t size, size_t count, void* self);
    static int onPrerequest(void* self, char*, char*, int, int);
    static CURLcode onSslContext(CURL*, void* context, void* self);

    CURL* easy_ = nullptr;
    CURLU* url_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::shared_ptr<ConnectionShare> share_;
    std::string origin_;  // host and port, the key of the lent multi handle

    // Held by a step for all of its run (and by release while it ends the
    // transfer), so that only one thread at a time drives the transfer.
    std::mutex stepMutex_;
    bool transferStarted_ = false;    // the easy handle went into the multi handle
    bool attached_ = false;           // and is still in it
    bool transferCompleted_ = false;  // done without error: the connection is fit for reuse
    bool closed_ = false;

    const uint32_t declaredLength_;
    const int32_t connectMs_;
    const int32_t sendMs_;
    const int32_t receiveMs_;
    bool uploads_ = false;

    std::mutex mutex_;
    // Under mutex_, so that a cancel never wakes a multi handle already given back.
    CURLM* multi_ = nullptr;
    std::atomic<bool> cancelled_{false};
    uint32_t error_ = 0;
    uint32_t secureFlags_ = 0;

    // The caller's progress through the steps.
    bool sendStarted_ = false;
    bool received_ = false;
    uint64_t bytesWritten_ = 0;
    uint32_t status_ = 0;
    std::u16string headerText_;

    // What the transfer's callbacks found.
    bool connected_ = false;
    bool transferEnded_ = false;
    uint32_t transferError_ = 0;
    bool headersComplete_ = false;
    std::string headerBlock_;
    uint32_t blockStatus_ = 0;
    uint32_t finalStatus_ = 0;
    std::string finalHeaders_;

    // Request body: the slice of the running write, read from the caller's
    // bytes while that write waits for libcurl to take them.
    const uint8_t* slice_ = nullptr;
    size_t sliceStart_ = 0;
    size_t sliceEnd_ = 0;
    uint64_t bytesUploaded_ = 0;
    bool sendPaused_ = false;

    // Response body received ahead of read, bounded by the buffer size.
    std::vector<uint8_t> body_;
    size_t bodyStart_ = 0;
    bool receivePaused_ = false;
};

}  // namespace verdane::http
