#pragma once
// The built libverdane_http.so opened by path, with all twelve exports bound,
// plus small helpers that run whole requests through them.
#include "native/verdane_http/verdane_http.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <string>

namespace verdane::test {

struct NativeLibrary {
    NativeLibrary();

    verdane_http_create_fn create;
    verdane_http_send_fn send;
    verdane_http_write_fn write;
    verdane_http_receive_fn receive;
    verdane_http_read_fn read;
    verdane_http_status_fn status;
    verdane_http_headers_fn headers;
    verdane_http_error_fn error;
    verdane_http_secure_flags_fn secureFlags;
    verdane_http_cancel_fn cancel;
    verdane_http_release_fn release;
    verdane_http_active_fn active;

    // create() with UTF-16 copies of url and method.
    int64_t open(const QString& url, const QString& method = QStringLiteral("GET"), int64_t length = 0,
                 int32_t connectMs = 5000, int32_t sendMs = 5000, int32_t receiveMs = 5000, int32_t decompress = 1);
    int32_t sendLines(int64_t id, const QString& headerLines = QString());
    // The header text of a received request.
    QString headerText(int64_t id);
    // Reads to the end (0) or the first failure; `lastResult` is the last read's result.
    QByteArray readBody(int64_t id, int32_t& lastResult, uint32_t capacity = VERDANE_HTTP_BUFFER_SIZE);

private:
    QLibrary library_;
};

}  // namespace verdane::test
