#pragma once
// One HTTPS request: a libcurl easy handle driven by a multi handle on a
// transfer thread of its own while the transfer runs (a thread of
// TransferThreads, taken at send). The multi handle is lent by the request's
// ConnectionShare and goes back to it, with the connection kept open, only
// when the transfer completed. The step functions run on the caller's thread
// and wait on a condition variable for the transfer thread's callbacks, so a
// cancel from any thread and every step timeout return at once.
#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace verdane::http {

class ConnectionShare;
class ConnectionShares;
class TransferThreads;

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
    Request(const RequestOptions& options, TransferThreads& transferThreads, ConnectionShares& shares);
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
    // Cancels and waits until the transfer has ended on its thread.
    void release();

private:
    using Lock = std::unique_lock<std::mutex>;

    void open(const RequestOptions& options, ConnectionShares& shares);
    bool setOption(CURLcode result);
    void startTransfer();
    void runTransfer();
    void updatePause();
    void joinTransfer();
    void transferFinished();

    // Callers hold mutex_.
    void record(uint32_t code);
    bool failed() const;
    size_t bodySize() const { return body_.size() - bodyStart_; }
    // Waits until `ready` holds; false on an error, a cancel, the end of the
    // transfer (recording `endedCode` when nothing else was recorded) or the
    // timeout (recording 12002 and cancelling).
    template <typename Ready>
    bool waitUntil(Lock& lock, Ready ready, int64_t timeoutMs, uint32_t endedCode);

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onUpload(char* buffer, size_t size, size_t count, void* self);
    static int onPrerequest(void* self, char*, char*, int, int);
    static CURLcode onSslContext(CURL*, void* context, void* self);

    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    CURLU* url_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::shared_ptr<ConnectionShare> share_;
    std::string origin_;  // host and port, the key of the lent multi handle
    TransferThreads& transferThreads_;
    std::mutex joinMutex_;
    std::condition_variable joinSignal_;
    bool transferStarted_ = false;   // under joinMutex_
    bool transferFinished_ = false;  // under joinMutex_
    // Set by the transfer thread before it finishes: the transfer completed,
    // so the connection it leaves in the multi handle is fit for reuse.
    bool transferCompleted_ = false;

    const uint32_t declaredLength_;
    const int32_t connectMs_;
    const int32_t sendMs_;
    const int32_t receiveMs_;
    bool uploads_ = false;

    std::mutex mutex_;
    std::condition_variable signal_;
    std::atomic<bool> cancelled_{false};
    uint32_t error_ = 0;
    uint32_t secureFlags_ = 0;

    // The caller's progress through the steps.
    bool sendStarted_ = false;
    bool received_ = false;
    uint64_t bytesWritten_ = 0;
    uint32_t status_ = 0;
    std::u16string headerText_;

    // Transfer thread to caller.
    bool connected_ = false;
    bool transferEnded_ = false;
    uint32_t transferError_ = 0;
    bool headersComplete_ = false;
    std::string headerBlock_;
    uint32_t blockStatus_ = 0;
    uint32_t finalStatus_ = 0;
    std::string finalHeaders_;

    // Request body: one slice at a time in the request's buffer.
    std::vector<uint8_t> buffer_;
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
