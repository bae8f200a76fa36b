#pragma once
// One HTTPS request as the adapter drives it: open, write the body in slices,
// finish to get the head, then stream the body. Every failure is a WindowsHttpError.
#include "core/network/http/byte_stream.h"
#include "core/network/http/http_response.h"
#include "core/network/http/http_whole_body.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

// Status code and raw header text (status line + CRLF header lines), and
// the whole body when the configuration asked for it to be collected. The
// header lines come parsed too when the worker could parse them, so that the
// UI thread does not.
struct WindowsHttpHead {
    int statusCode = 0;
    QString rawHeaders;
    std::shared_ptr<HttpWholeBody> body;
    std::optional<HttpResponseHeaders> headers;
};

// What the worker of one request is told when the exchange opens.
struct WindowsHttpConfiguration {
    QString url;
    QString method;
    qint64 length = 0;
    // The request header lines, CRLF-separated.
    QString headers;
    int connectMs = 0;
    int sendMs = 0;
    int receiveMs = 0;
    bool decompress = false;
    // The native library; empty for the default one.
    QString libraryPath;
    // The answer is received as soon as the body is written (finish then only waits for it).
    bool finish = false;
    // The whole body comes with the head (the body stream stays unused),
    // decoded when decodeJson is set too (without a successful envelope's
    // "data" with skipSucceededData), and then read by the answerReader when
    // one is given.
    bool collect = false;
    bool decodeJson = false;
    bool skipSucceededData = false;
    std::shared_ptr<const AnswerReader> answerReader;
    // The most bytes a collected body may hold; the read stops past it with -1004, "read".
    std::optional<qint64> maxCollectedBytes;
    // The whole body, when it is in memory: the worker writes it right after
    // the headers, so that the request crosses to the worker once.
    std::optional<QByteArray> body;
};

class WindowsHttpExchange {
public:
    virtual ~WindowsHttpExchange() = default;

    // Completes once the request headers (and a body given with them) have
    // been sent; with finish and the whole body given or a length of 0, once
    // the head has arrived (so its failures end open).
    virtual QCoro::Task<> open(WindowsHttpConfiguration configuration) = 0;
    // One chunk of any size, handed over without a copy; completes once all of it is written.
    virtual QCoro::Task<> write(QByteArray chunk) = 0;
    // Several chunks in order as one step, so that a body whose chunks are
    // ready at once crosses to the worker once for many of them; completes
    // once all of them are written.
    virtual QCoro::Task<> writeChunks(std::vector<QByteArray> chunks) = 0;
    virtual QCoro::Task<WindowsHttpHead> finish() = 0;
    // Single subscription; reads from the native side only while listened and not paused.
    virtual ByteStream& body() = 0;
    // Idempotent; cancels whatever is pending.
    virtual void close() = 0;
};

using WindowsHttpExchangeFactory = std::function<std::unique_ptr<WindowsHttpExchange>()>;

}  // namespace verdane

Q_DECLARE_METATYPE(std::shared_ptr<verdane::HttpWholeBody>)
