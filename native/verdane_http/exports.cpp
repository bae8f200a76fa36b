// The twelve C exports over the registry and its requests.
#include "verdane_http.h"

#include "registry.h"
#include "request.h"
#include "text.h"

using verdane::http::Registry;
using verdane::http::Request;
using verdane::http::RequestOptions;
using verdane::http::utf8FromUtf16;

namespace {

bool validTimeout(int32_t ms) { return ms >= 1 && ms <= VERDANE_HTTP_MAX_TIMEOUT_MS; }
// The receive limit may also be 0: no limit.
bool validReceiveTimeout(int32_t ms) { return ms == 0 || validTimeout(ms); }

}  // namespace

extern "C" {

int64_t verdane_http_create(const char16_t* url, const char16_t* method, int64_t length, int32_t connectMs,
                            int32_t sendMs, int32_t receiveMs, int32_t decompress) {
    // The cast turns a negative length into a huge unsigned value, so -1 fails the same comparison
    // as a length that is too large.
    if (url == nullptr || method == nullptr || static_cast<uint64_t>(length) > VERDANE_HTTP_MAX_LENGTH ||
        !validTimeout(connectMs) || !validTimeout(sendMs) || !validReceiveTimeout(receiveMs)) {
        return 0;
    }
    try {
        RequestOptions options;
        options.url = utf8FromUtf16(url);
        options.method = utf8FromUtf16(method);
        options.length = static_cast<uint32_t>(length);
        options.connectMs = connectMs;
        options.sendMs = sendMs;
        options.receiveMs = receiveMs;
        options.decompress = decompress != 0;
        Registry& registry = Registry::instance();
        // A request whose URL or method is refused is still added: it has recorded its error, and
        // the caller gets an id to read it with. 0 is left for bad arguments and exceptions, since
        // ids start at 1.
        return registry.add(std::make_shared<Request>(options, registry.connectionShares()));
    } catch (...) {
        return 0;
    }
}

int32_t verdane_http_send(int64_t id, const char16_t* headerLines) {
    const auto request = Registry::instance().find(id);
    if (!request) {
        return 0;
    }
    // Converting the text can throw, and no C++ exception may cross into a C caller.
    try {
        return request->send(headerLines != nullptr ? utf8FromUtf16(headerLines) : std::string()) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t verdane_http_write(int64_t id, const uint8_t* bytes, uint32_t count) {
    const auto request = Registry::instance().find(id);
    return request && request->write(bytes, count) ? 1 : 0;
}

int32_t verdane_http_receive(int64_t id) {
    const auto request = Registry::instance().find(id);
    try {
        return request && request->receive() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t verdane_http_read(int64_t id, uint8_t* buffer, uint32_t capacity) {
    const auto request = Registry::instance().find(id);
    // 0 means the end of the body, so an unknown id has to give -1 instead.
    return request ? request->read(buffer, capacity) : -1;
}

uint32_t verdane_http_status(int64_t id) {
    const auto request = Registry::instance().find(id);
    return request ? request->status() : 0;
}

const char16_t* verdane_http_headers(int64_t id) {
    const auto request = Registry::instance().find(id);
    // The text belongs to the request, not to this call. The pointer is good until the request is
    // released and its last reference is dropped.
    return request ? request->headers() : nullptr;
}

uint32_t verdane_http_error(int64_t id) {
    const auto request = Registry::instance().find(id);
    return request ? request->error() : VERDANE_HTTP_ERROR_INVALID_HANDLE;
}

uint32_t verdane_http_secure_flags(int64_t id) {
    const auto request = Registry::instance().find(id);
    return request ? request->secureFlags() : 0;
}

void verdane_http_cancel(int64_t id) {
    // The id stays in the registry, so the caller can still ask for the error and still has to
    // release it.
    if (const auto request = Registry::instance().find(id)) {
        request->cancel();
    }
}

void verdane_http_release(int64_t id) {
    // take() removes the id first, so a second release of it finds nothing and new calls cannot
    // reach a request that is closing.
    if (const auto request = Registry::instance().take(id)) {
        request->release();
    }
}

uint32_t verdane_http_active(void) { return Registry::instance().size(); }

}  // extern "C"
