/*
 * Runs one HTTPS request over libcurl as a series of blocking steps: send() connects, write()
 * feeds the body, receive() waits for the final headers and read() hands out the response body.
 * Each step calls drive(), which runs the transfer on the caller's thread, while the callbacks
 * move bytes and flags between libcurl and the members. stepMutex_ lets one step run at a time;
 * mutex_ guards the state that callbacks, cancel() and the getters touch, and is taken after
 * stepMutex_ where both are needed. The first recorded error stays and makes later steps fail.
 */
#include "request.h"

#include "connection_share.h"
#include "failure_mapping.h"
#include "text.h"
#include "trust_store.h"
#include "verdane_http.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace verdane::http {

namespace {

// The most a single body callback may hand over (libcurl's write size).
constexpr size_t kLargestDelivery = CURL_MAX_WRITE_SIZE;

// The characters HTTP allows in a method name. libcurl puts a custom method into the request line
// as given, so a space or a line break in it would change the request.
bool isHttpToken(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
    });
}

// An empty lower-case variable counts as unset: with no_proxy empty and NO_PROXY set to
// "intranet", the result is "intranet".
std::string environment(const char* lower, const char* upper) {
    const char* value = std::getenv(lower);
    if (value == nullptr || *value == 0) {
        value = std::getenv(upper);
    }
    return value != nullptr ? value : "";
}

// A part the URL lacks makes curl_url_get fail and leaves value null, which curl_free accepts.
bool hasUrlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    const bool present = curl_url_get(url, part, &value, 0) == CURLUE_OK;
    curl_free(value);
    return present;
}

// The length test must come first, because std::equal reads as many characters of text as the
// prefix has.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The request header lines, split at any CR or LF so that no text of a line
// can reach another line of the request; libcurl's own Expect and Accept
// headers are suppressed unless the caller gives them.
curl_slist* headerListFrom(std::string_view lines) {
    curl_slist* list = nullptr;
    bool hasExpect = false;
    bool hasAccept = false;
    while (!lines.empty()) {
        // "A: 1\r\nB: 2" is cut at index 4, which leaves "\nB: 2"; the LF then gives an empty
        // line, which is skipped, and "B: 2" follows. Without a line break the rest of the text is
        // the last line.
        const size_t end = std::min(lines.find_first_of("\r\n"), lines.size());
        const std::string line(lines.substr(0, end));
        lines.remove_prefix(std::min(end + 1, lines.size()));
        if (line.empty()) {
            continue;
        }
        // The colon is part of the match, so "Accept-Encoding: gzip" does not count as an Accept
        // header.
        hasExpect = hasExpect || startsWithIgnoringCase(line, "expect:");
        hasAccept = hasAccept || startsWithIgnoringCase(line, "accept:");
        list = curl_slist_append(list, line.c_str());
    }
    // In libcurl a header name with nothing after the colon removes its built-in header instead of
    // sending an empty one.
    if (!hasExpect) {
        list = curl_slist_append(list, "Expect:");
    }
    if (!hasAccept) {
        list = curl_slist_append(list, "Accept:");
    }
    return list;
}

// "host:port" of a parsed https URL, lower case.
std::string originOf(CURLU* url) {
    char* host = nullptr;
    char* port = nullptr;
    curl_url_get(url, CURLUPART_HOST, &host, 0);
    curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    std::string origin = host != nullptr ? host : "";
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    origin.append(":").append(port != nullptr ? port : "");
    curl_free(host);
    curl_free(port);
    return origin;
}

// Reads up to three digits after the first space: in "HTTP/1.1 200 OK" the space is at 8 and
// indexes 9 to 11 give 200. A line without a space, or with another character among those three,
// gives 0, which onHeader() does not take for a final status.
uint32_t statusOfLine(std::string_view line) {
    const size_t space = line.find(' ');
    uint32_t status = 0;
    for (size_t i = space + 1; space != std::string_view::npos && i < line.size() && i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return 0;
        }
        status = status * 10 + static_cast<uint32_t>(line[i] - '0');
    }
    return status;
}

}  // namespace

Request::Request(const RequestOptions& options, ConnectionShares& shares)
    : declaredLength_(options.length),
      connectMs_(options.connectMs),
      sendMs_(options.sendMs),
      receiveMs_(options.receiveMs) {
    // Reserved once, so that onBody() can append up to this size without allocating inside a
    // libcurl callback.
    body_.reserve(VERDANE_HTTP_BUFFER_SIZE);
    open(options, shares);
}

// The order matters: the easy handle points at the URL and the header list, so both are freed
// after closeTransfer() has reset or freed that handle.
Request::~Request() {
    std::lock_guard step(stepMutex_);
    closeTransfer();
    curl_url_cleanup(url_);
    curl_slist_free_all(headerList_);
}

// Refusals are recorded rather than thrown. The object then exists without usable handles, and the
// failed() check at the start of a step keeps it from touching them.
void Request::open(const RequestOptions& options, ConnectionShares& shares) {
    std::lock_guard lock(mutex_);
    url_ = curl_url();
    if (url_ == nullptr) {
        record(VERDANE_HTTP_ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    switch (curl_url_set(url_, CURLUPART_URL, options.url.c_str(), 0)) {
        case CURLUE_OK:
            break;
        case CURLUE_OUT_OF_MEMORY:
            record(VERDANE_HTTP_ERROR_NOT_ENOUGH_MEMORY);
            return;
        case CURLUE_UNSUPPORTED_SCHEME:
        case CURLUE_BAD_SCHEME:
        case CURLUE_NO_SCHEME:
            record(VERDANE_HTTP_ERROR_UNRECOGNIZED_SCHEME);
            return;
        default:
            record(VERDANE_HTTP_ERROR_INVALID_URL);
            return;
    }
    char* scheme = nullptr;
    curl_url_get(url_, CURLUPART_SCHEME, &scheme, 0);
    const bool https = scheme != nullptr && std::strcmp(scheme, "https") == 0;
    curl_free(scheme);
    if (!https || hasUrlPart(url_, CURLUPART_USER) || hasUrlPart(url_, CURLUPART_PASSWORD)) {
        record(VERDANE_HTTP_ERROR_UNRECOGNIZED_SCHEME);
        return;
    }
    if (!isHttpToken(options.method)) {
        record(VERDANE_HTTP_ERROR_INVALID_PARAMETER);
        return;
    }
    const std::string& method = options.method;
    // A POST, PUT or PATCH without a body still counts as an upload, so that it announces a length
    // of 0. A length above 0 makes an upload of other methods too.
    uploads_ = options.length > 0 || method == "POST" || method == "PUT" || method == "PATCH";
    const char* extraCa = std::getenv("VERDANE_CA_BUNDLE");
    // The variable and the file's stamp are looked at for each request, so a changed bundle takes
    // effect with the next request and needs no restart.
    share_ = shares.current(extraCa != nullptr ? extraCa : "");
    origin_ = originOf(url_);
    const ConnectionShare::Lent lent = share_->lend(origin_);
    multi_ = lent.multi;
    // A borrowed easy handle has been reset to libcurl's defaults, so each option this request
    // depends on has to be set again below.
    easy_ = lent.easy != nullptr ? lent.easy : curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr) {
        record(VERDANE_HTTP_ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    std::string noProxy = environment("no_proxy", "NO_PROXY");
    noProxy += noProxy.empty() ? "" : ",";
    noProxy += "localhost,127.0.0.0/8,::1";

    // The chain stops at the first option that fails, and setOption() has then recorded why.
    // Suppressing the CONNECT headers matters for onHeader(): a proxy's own 200 reply would
    // otherwise pass for the final response head. Without decompression the content decoding is
    // switched off, so the caller gets the bytes as sent.
    const bool ok =
        setOption(curl_easy_setopt(easy_, CURLOPT_CURLU, url_)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_SHARE, share_->handle())) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https")) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https")) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED))) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Verdane")) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2))) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_NOPROXY, noProxy.c_str())) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs_))) &&
        setOption(options.decompress ? curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate")
                                     : curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Request::onHeader)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Request::onBody)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &Request::onUpload)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_READDATA, this)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Request::onPrerequest)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this)) &&
        // The shared trust store replaces libcurl's own loading of the bundle.
        setOption(curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &Request::onSslContext)) &&
        setOption(curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, this));
    if (!ok) {
        return;
    }
    if (uploads_) {
        // CURLOPT_UPLOAD makes the method PUT, so other methods need their name set on top. A GET
        // with a length of 5 comes this way and is sent as GET with a body.
        setOption(curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L)) &&
            setOption(curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(options.length))) &&
            (method == "PUT" || setOption(curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str())));
    } else if (method == "HEAD") {
        setOption(curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L));
    } else if (method != "GET") {
        setOption(curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str()));
    }
}

// Call with mutex_ held, because record() writes error_. No certificate is involved yet, so the
// verify result is passed as 0 and the flags are dropped.
bool Request::setOption(CURLcode result) {
    if (result != CURLE_OK) {
        record(mapCurlFailure(result, 0).code);
        return false;
    }
    return true;
}

// The first code wins, so a later consequence, such as the cancel that release() records, does not
// hide the cause. Recording 0 changes nothing.
void Request::record(uint32_t code) {
    if (error_ == 0) {
        error_ = code;
    }
}

bool Request::failed() const { return error_ != 0 || cancelled_.load(); }

// Decides whether a step is over: true or false ends it, and no value means the transfer must run
// on. The caller holds mutex_. Once the transfer has ended, a condition that does not hold cannot
// come true any more, so the step fails with the transfer's own error or, after a clean end, with
// endedCode.
template <typename Ready>
std::optional<bool> Request::outcome(Ready& ready, uint32_t endedCode, bool readyFirst) {
    if (readyFirst && ready()) {
        return true;
    }
    if (failed()) {
        return false;
    }
    if (ready()) {
        return true;
    }
    if (transferEnded_) {
        record(transferError_ != 0 ? transferError_ : endedCode);
        return false;
    }
    return std::nullopt;
}

// Runs the transfer here until `ready` holds. The poll sleeps until the
// connection has news, libcurl's own timer fires, a cancel wakes it or the
// step's time is up. A step whose point the transfer reached succeeds even
// when the same run of the transfer went on to fail: that failure belongs to
// the step that waits for what came after.
template <typename Ready>
bool Request::drive(Ready ready, int64_t timeoutMs, uint32_t endedCode) {
    // A limit of 0 waits without a deadline; a cancel still wakes the poll.
    const bool unlimited = timeoutMs == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        {
            // Checked before libcurl is touched: a step on a failed or ended request must not run
            // the transfer again, and one that is already satisfied returns at once. Here an error
            // or a cancel comes before readiness.
            std::lock_guard lock(mutex_);
            if (const std::optional<bool> done = outcome(ready, endedCode, false)) {
                return *done;
            }
        }
        updatePause();
        // Runs without mutex_, because the callbacks that libcurl calls from here lock it
        // themselves.
        perform();
        {
            std::lock_guard lock(mutex_);
            if (const std::optional<bool> done = outcome(ready, endedCode, true)) {
                return *done;
            }
        }
        // Rounding up keeps the last fraction of a millisecond: 0.4 ms left becomes a poll of 1
        // ms, where rounding down would give 0 and time out early. Without a limit the poll wakes
        // every 60000 ms and the loop goes round again.
        const int64_t left =
            unlimited ? int64_t{60000}
                      : std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Setting cancelled_ makes the callbacks abort and later steps fail, and since the
        // transfer never completed, closeTransfer() does not keep its connection.
        if (left <= 0) {
            std::lock_guard lock(mutex_);
            record(VERDANE_HTTP_ERROR_TIMEOUT);
            // The transfer goes no further; its connection closes with it.
            cancelled_.store(true);
            return false;
        }
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<int64_t>(left, INT_MAX)), nullptr);
    }
}

void Request::perform() {
    int running = 0;
    // A failure of the multi handle itself brings no message for the transfer, so the transfer is
    // ended by hand; otherwise the step would wait for a result that does not come.
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        transferDone(CURLE_OUT_OF_MEMORY);
        return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
            // The result is passed by value, because transferDone() removes the handle from the
            // multi handle and the message is invalid after that.
            transferDone(message->data.result);
        }
    }
}

void Request::transferDone(CURLcode result) {
    // attached_ limits this to one run for each transfer, so the first result stands.
    if (!attached_) {
        return;
    }
    long verifyResult = 0;
    curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    curl_multi_remove_handle(multi_, easy_);
    attached_ = false;
    // Decides whether the connection may be reused; closeTransfer() reads it.
    transferCompleted_ = result == CURLE_OK;
    const MappedFailure failure = mapCurlFailure(result, verifyResult);
    std::lock_guard lock(mutex_);
    transferEnded_ = true;
    // A cancelled transfer ends in libcurl with a callback or write error, which would tell the
    // caller nothing, so the cancel is reported instead.
    transferError_ = cancelled_.load() ? uint32_t{VERDANE_HTTP_ERROR_OPERATION_CANCELLED} : failure.code;
    if (failure.secureFlags != 0) {
        secureFlags_ = failure.secureFlags;
    }
    // Before the head arrived the failure belongs to the waiting step;
    // afterwards it waits for the read that runs out of buffered bytes.
    if (transferError_ != 0 && !headersComplete_) {
        record(transferError_);
    }
}

// The multi handle and the easy handle, reset so that it points at nothing
// of this request, go back to the share when the connection is fit for reuse;
// otherwise the easy handle goes first, before the share it uses, and the
// multi handle closes with the connection (a failed or cancelled transfer may
// have left it half-used).
void Request::closeTransfer() {
    // Both release() and the destructor come here, and the handles may be given back just once.
    // The caller holds stepMutex_, so no step is using them.
    if (closed_) {
        return;
    }
    closed_ = true;
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Cleared under mutex_, because cancel() on another thread wakes multi_ under the same
        // lock and must not reach a handle that was given away or freed.
        multi = std::exchange(multi_, nullptr);
    }
    if (attached_) {
        curl_multi_remove_handle(multi, easy_);
        attached_ = false;
    }
    CURL* easy = std::exchange(easy_, nullptr);
    // A transfer that never started has left nothing half-used on the connections, so its handles
    // go back just as after a complete one.
    if (multi != nullptr && (!transferStarted_ || transferCompleted_)) {
        if (easy != nullptr) {
            curl_easy_reset(easy);
        }
        share_->takeBack(multi, easy, origin_);
        return;
    }
    curl_easy_cleanup(easy);
    if (multi != nullptr) {
        curl_multi_cleanup(multi);
    }
}

bool Request::send(const std::string& headerLines) {
    std::lock_guard step(stepMutex_);
    {
        std::lock_guard lock(mutex_);
        // Besides reporting the error, this guards the handles: they are null when open() stopped
        // early or after release(), and in both cases failed() is true.
        if (failed()) {
            return false;
        }
        if (sendStarted_) {
            record(VERDANE_HTTP_ERROR_INCORRECT_HANDLE_STATE);
            return false;
        }
        // Set before anything can fail, so a send is tried at most once for each request.
        sendStarted_ = true;
        // libcurl keeps the pointer and does not copy the list, so the list stays a member until
        // the destructor.
        headerList_ = headerListFrom(headerLines);
        if (headerList_ == nullptr || !setOption(curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_)) ||
            curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            record(VERDANE_HTTP_ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        transferStarted_ = true;
        attached_ = true;
    }
    // Connecting and sending share one limit: 10000 ms and 30000 ms give 40000 ms for the whole
    // step. The connect part is also limited on its own by CURLOPT_CONNECTTIMEOUT_MS.
    return drive([this] { return connected_; }, int64_t{connectMs_} + sendMs_, VERDANE_HTTP_ERROR_CONNECTION_ERROR);
}

bool Request::write(const uint8_t* bytes, uint32_t count) {
    std::lock_guard step(stepMutex_);
    {
        std::lock_guard lock(mutex_);
        // The body may not grow past the length given at creation: with 100 declared and 60
        // written, a further 50 is refused, since 110 is more than 100.
        if (count > VERDANE_HTTP_BUFFER_SIZE || bytesWritten_ + count > declaredLength_ ||
            (count > 0 && bytes == nullptr)) {
            record(VERDANE_HTTP_ERROR_INVALID_PARAMETER);
            return false;
        }
        if (failed()) {
            return false;
        }
        // An empty write succeeds without running the transfer, even before the connection is up.
        if (count == 0) {
            return true;
        }
        if (!connected_) {
            record(VERDANE_HTTP_ERROR_INCORRECT_HANDLE_STATE);
            return false;
        }
        // The caller's buffer is not copied here. onUpload() reads straight from it, which works
        // because this call does not return until the slice is used up or the step has failed.
        slice_ = bytes;
        sliceStart_ = 0;
        sliceEnd_ = count;
    }
    const bool taken =
        drive([this] { return sliceStart_ == sliceEnd_; }, sendMs_, VERDANE_HTTP_ERROR_CONNECTION_ERROR);
    std::lock_guard lock(mutex_);
    // The caller's bytes are theirs again, whatever happened to them.
    slice_ = nullptr;
    // An empty slice makes onUpload() pause or finish, so a later run of the transfer does not
    // read a buffer that the caller may have freed.
    sliceStart_ = 0;
    sliceEnd_ = 0;
    if (taken) {
        bytesWritten_ += count;
    }
    return taken;
}

bool Request::receive() {
    std::lock_guard step(stepMutex_);
    {
        std::lock_guard lock(mutex_);
        // The whole declared body must have been written first. A request without a body passes,
        // as 0 equals 0.
        if (bytesWritten_ != declaredLength_) {
            record(VERDANE_HTTP_ERROR_INVALID_PARAMETER);
            return false;
        }
        if (failed()) {
            return false;
        }
        // received_ allows one successful receive. That also keeps headerText_ unchanged
        // afterwards, on which pointers from headers() depend.
        if (!connected_ || received_) {
            record(VERDANE_HTTP_ERROR_INCORRECT_HANDLE_STATE);
            return false;
        }
    }
    if (!drive([this] { return headersComplete_; }, receiveMs_, VERDANE_HTTP_ERROR_CONNECTION_ERROR)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    try {
        headerText_ = utf16FromBytes(finalHeaders_);
    } catch (const std::bad_alloc&) {
        record(VERDANE_HTTP_ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Published after the header text was converted, so a failed receive does not show a status.
    status_ = finalStatus_;
    received_ = true;
    return true;
}

int32_t Request::read(uint8_t* buffer, uint32_t capacity) {
    std::lock_guard step(stepMutex_);
    {
        std::lock_guard lock(mutex_);
        if (capacity == 0 || capacity > VERDANE_HTTP_BUFFER_SIZE || buffer == nullptr) {
            record(VERDANE_HTTP_ERROR_INVALID_PARAMETER);
            return -1;
        }
        // A cancel or an earlier error comes before buffered bytes, which are then not handed out
        // any more.
        if (failed()) {
            return -1;
        }
        if (!received_) {
            record(VERDANE_HTTP_ERROR_INCORRECT_HANDLE_STATE);
            return -1;
        }
    }
    // The end of the transfer counts as ready here: buffered bytes come first,
    // and a failure found on the way is reported once they are gone. Bytes
    // already buffered are handed out without touching the connection.
    if (!drive([this] { return bodySize() > 0 || transferEnded_; }, receiveMs_, 0)) {
        return -1;
    }
    std::lock_guard lock(mutex_);
    // An empty buffer after drive() means that the transfer has ended: either its stored error
    // becomes the request's error now, or 0 reports the end of the body, again at each further
    // read.
    if (bodySize() == 0) {
        if (transferError_ != 0) {
            record(transferError_);
            return -1;
        }
        return 0;
    }
    // A read may return less than asked for: with 300 bytes buffered and a capacity of 1000 it
    // returns 300 and does not wait for more.
    const size_t count = std::min<size_t>(capacity, bodySize());
    std::memcpy(buffer, body_.data() + bodyStart_, count);
    bodyStart_ += count;
    // Starting over at the front once all is read spares onBody() from moving bytes.
    if (bodyStart_ == body_.size()) {
        body_.clear();
        bodyStart_ = 0;
    }
    return static_cast<int32_t>(count);
}

uint32_t Request::status() {
    std::lock_guard lock(mutex_);
    return status_;
}

const char16_t* Request::headers() {
    std::lock_guard lock(mutex_);
    // The pointer is used after the lock is gone. This works because receive() sets the text once
    // and does not change it again.
    return headerText_.c_str();
}

uint32_t Request::error() {
    std::lock_guard lock(mutex_);
    return error_;
}

uint32_t Request::secureFlags() {
    std::lock_guard lock(mutex_);
    return secureFlags_;
}

// From any thread: a step polling the connection wakes at once and sees the cancel.
void Request::cancel() {
    // Set before waiting for mutex_, so a callback that runs meanwhile can already stop the
    // transfer.
    cancelled_.store(true);
    std::lock_guard lock(mutex_);
    record(VERDANE_HTTP_ERROR_OPERATION_CANCELLED);
    if (multi_ != nullptr) {
        curl_multi_wakeup(multi_);
    }
}

// A step running on another thread is woken; with none running there is no
// poll to wake, and a wakeup would only be left pending in the multi handle
// for the next request to find.
void Request::release() {
    std::unique_lock step(stepMutex_, std::try_to_lock);
    if (step.owns_lock()) {
        cancelled_.store(true);
        std::lock_guard lock(mutex_);
        record(VERDANE_HTTP_ERROR_OPERATION_CANCELLED);
    } else {
        cancel();
        // Waits until the woken step has returned, because closeTransfer() takes away the handles
        // that step is using.
        step.lock();
    }
    closeTransfer();
}

// Pauses and resumes the two directions as the buffers require; unpausing may
// hand over held body bytes at once, so no lock is held here.
void Request::updatePause() {
    int mask = 0;
    {
        std::lock_guard lock(mutex_);
        // Sending stays paused until write() has put new bytes in the slice.
        const bool keepSendPaused = sendPaused_ && sliceStart_ == sliceEnd_;
        // Receiving resumes when the buffer is empty or has room for a whole delivery. With 10000
        // bytes buffered and deliveries of up to 16384, that takes a buffer of at least 26384
        // bytes; resuming earlier could pause again at once.
        const bool keepReceivePaused =
            receivePaused_ && bodySize() > 0 && bodySize() + kLargestDelivery > VERDANE_HTTP_BUFFER_SIZE;
        if (keepSendPaused == sendPaused_ && keepReceivePaused == receivePaused_) {
            return;
        }
        // Stored before curl_easy_pause() is called: a body callback inside that call may set
        // receivePaused_ again, and storing afterwards would overwrite it.
        sendPaused_ = keepSendPaused;
        receivePaused_ = keepReceivePaused;
        // The mask states both directions at once, so one that is to stay paused has to be named
        // again.
        mask = (sendPaused_ ? CURLPAUSE_SEND : 0) | (receivePaused_ ? CURLPAUSE_RECV : 0);
    }
    // May call the body callback at once, which can pause receiving again.
    curl_easy_pause(easy_, mask);
}

size_t Request::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    std::string_view line(data, size * count);
    std::lock_guard lock(request->mutex_);
    // Returning fewer bytes than were delivered makes libcurl stop the transfer.
    if (request->cancelled_.load()) {
        return 0;
    }
    if (request->headersComplete_) {
        return line.size();  // trailers
    }
    // A status line starts a new block. Several can arrive for one request, for example a 100
    // before the 200.
    if (line.starts_with("HTTP/")) {
        request->headerBlock_.clear();
        request->blockStatus_ = statusOfLine(line);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    request->headerBlock_.append(line).append("\r\n");
    // The code is recorded before the transfer is stopped, so the write error that libcurl reports
    // next does not replace it.
    if (request->headerBlock_.size() > VERDANE_HTTP_MAX_HEADER_BYTES) {
        request->record(VERDANE_HTTP_ERROR_INVALID_DATA);
        return 0;
    }
    if (line.empty()) {
        // An empty line closes the block. After "HTTP/1.1 100 Continue" the status is below 200,
        // so the block is dropped and the wait goes on; a 200 or 404 block is kept and lets
        // receive() finish.
        if (request->blockStatus_ >= 200) {
            request->headersComplete_ = true;
            request->finalStatus_ = request->blockStatus_;
            request->finalHeaders_ = std::move(request->headerBlock_);
        }
        request->headerBlock_.clear();
        request->blockStatus_ = 0;
    }
    // The full size, not line.size(): the line has lost its line ending by now, and a smaller
    // number would count as a failure.
    return size * count;
}

size_t Request::onBody(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    const size_t total = size * count;
    std::lock_guard lock(request->mutex_);
    if (request->cancelled_.load()) {
        return 0;
    }
    // On a pause libcurl keeps these bytes and delivers them again later, so none are stored here.
    // An empty buffer accepts a delivery of whatever size, since refusing it could stall the
    // transfer for good.
    if (request->bodySize() > 0 && request->bodySize() + total > VERDANE_HTTP_BUFFER_SIZE) {
        request->receivePaused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Bytes already read are dropped from the front before appending, so the buffer does not keep
    // growing with data that is gone.
    if (request->bodyStart_ > 0) {
        request->body_.erase(request->body_.begin(), request->body_.begin() + request->bodyStart_);
        request->bodyStart_ = 0;
    }
    request->body_.insert(request->body_.end(), data, data + total);
    return total;
}

size_t Request::onUpload(char* buffer, size_t size, size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    std::lock_guard lock(request->mutex_);
    if (request->cancelled_.load()) {
        return CURL_READFUNC_ABORT;
    }
    const size_t available = request->sliceEnd_ - request->sliceStart_;
    // An empty slice has two meanings. Once all declared bytes are uploaded, 0 tells libcurl that
    // the body is complete; before that the upload pauses until the next write(), since 0 would
    // end the body too early.
    if (available == 0) {
        if (request->bytesUploaded_ >= request->declaredLength_) {
            return 0;
        }
        request->sendPaused_ = true;
        return CURL_READFUNC_PAUSE;
    }
    const size_t taken = std::min(available, size * count);
    std::memcpy(buffer, request->slice_ + request->sliceStart_, taken);
    // Moving sliceStart_ up to sliceEnd_ is what ends the wait in write(). A slice larger than
    // libcurl's buffer takes several calls.
    request->sliceStart_ += taken;
    request->bytesUploaded_ += taken;
    return taken;
}

// libcurl calls this when the connection is ready, new or reused, and just before it sends the
// request. Setting connected_ here is what lets send() return.
int Request::onPrerequest(void* self, char*, char*, int, int) {
    auto* request = static_cast<Request*>(self);
    std::lock_guard lock(request->mutex_);
    if (request->cancelled_.load()) {
        return CURL_PREREQFUNC_ABORT;
    }
    request->connected_ = true;
    return CURL_PREREQFUNC_OK;
}

CURLcode Request::onSslContext(CURL*, void* context, void* self) {
    auto* request = static_cast<Request*>(self);
    X509_STORE* store = request->share_->trustStore();
    // Without a store the connection fails here; it does not go on with the context's default one.
    if (store == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    // The context takes over the reference; verification stays on either way.
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(context), store);
    return CURLE_OK;
}

}  // namespace verdane::http
