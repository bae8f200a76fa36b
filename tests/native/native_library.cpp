#include "tests/native/native_library.h"

#include <stdexcept>

namespace verdane::test {

namespace {

template <typename Function>
Function resolved(QLibrary& library, const char* name) {
    auto function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr) {
        throw std::runtime_error(library.errorString().toStdString());
    }
    return function;
}

const char16_t* utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

}  // namespace

NativeLibrary::NativeLibrary() : library_(QStringLiteral(VERDANE_HTTP_LIBRARY_DIR "/libverdane_http.so")) {
    if (!library_.load()) {
        throw std::runtime_error(library_.errorString().toStdString());
    }
    create = resolved<verdane_http_create_fn>(library_, "verdane_http_create");
    send = resolved<verdane_http_send_fn>(library_, "verdane_http_send");
    write = resolved<verdane_http_write_fn>(library_, "verdane_http_write");
    receive = resolved<verdane_http_receive_fn>(library_, "verdane_http_receive");
    read = resolved<verdane_http_read_fn>(library_, "verdane_http_read");
    status = resolved<verdane_http_status_fn>(library_, "verdane_http_status");
    headers = resolved<verdane_http_headers_fn>(library_, "verdane_http_headers");
    error = resolved<verdane_http_error_fn>(library_, "verdane_http_error");
    secureFlags = resolved<verdane_http_secure_flags_fn>(library_, "verdane_http_secure_flags");
    cancel = resolved<verdane_http_cancel_fn>(library_, "verdane_http_cancel");
    release = resolved<verdane_http_release_fn>(library_, "verdane_http_release");
    active = resolved<verdane_http_active_fn>(library_, "verdane_http_active");
}

int64_t NativeLibrary::open(const QString& url, const QString& method, int64_t length, int32_t connectMs,
                            int32_t sendMs, int32_t receiveMs, int32_t decompress) {
    return create(utf16(url), utf16(method), length, connectMs, sendMs, receiveMs, decompress);
}

int32_t NativeLibrary::sendLines(int64_t id, const QString& headerLines) { return send(id, utf16(headerLines)); }

QString NativeLibrary::headerText(int64_t id) {
    const char16_t* text = headers(id);
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

QByteArray NativeLibrary::readBody(int64_t id, int32_t& lastResult, uint32_t capacity) {
    QByteArray body;
    QByteArray buffer(static_cast<qsizetype>(capacity), '\0');
    while ((lastResult = read(id, reinterpret_cast<uint8_t*>(buffer.data()), capacity)) > 0) {
        body.append(buffer.constData(), lastResult);
    }
    return body;
}

}  // namespace verdane::test
