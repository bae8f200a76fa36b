#pragma once
// One HTTPS request as the adapter drives it: open, write the body in slices,
// finish to get the head, then stream the body. Every failure is a WindowsHttpError.
#include "core/network/http/byte_stream.h"

#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <memory>

namespace verdane {

// Status code and raw header text (status line + CRLF header lines).
struct WindowsHttpHead {
    int statusCode = 0;
    QString rawHeaders;
};

class WindowsHttpExchange {
public:
    virtual ~WindowsHttpExchange() = default;

    // Configuration keys: "url", "method", "length", "headers", "connectMs",
    // "sendMs", "receiveMs", "decompress" and optionally "libraryPath".
    // Completes once the request headers have been sent.
    virtual QCoro::Task<> open(QVariantMap configuration) = 0;
    // One chunk of at most 65536 bytes; completes once written.
    virtual QCoro::Task<> write(QByteArray chunk) = 0;
    virtual QCoro::Task<WindowsHttpHead> finish() = 0;
    // Single subscription; reads from the native side only while listened and not paused.
    virtual ByteStream& body() = 0;
    // Idempotent; cancels whatever is pending.
    virtual void close() = 0;
};

using WindowsHttpExchangeFactory = std::function<std::unique_ptr<WindowsHttpExchange>()>;

}  // namespace verdane
