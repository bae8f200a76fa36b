#pragma once
// The transport under an HttpClient: sends one request after all request
// handlers have run and hands back the head with the body, as a stream when
// the request's response type asks for one, else read whole (and for JSON
// decoded) before the answer comes back.
#include "core/network/http/byte_stream.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_request_options.h"
#include "core/network/http/http_response.h"
#include "core/network/http/http_whole_body.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace verdane {

struct HttpResponseBody {
    // The body as it arrives; null when the transport read it whole.
    std::shared_ptr<ByteStream> stream;
    // The body read whole, for every response type but a stream: the bytes,
    // or for a JSON answer its document decoded by the transport.
    std::shared_ptr<HttpWholeBody> whole;
    int statusCode = 0;
    HttpResponseHeaders headers;
    bool isRedirect = false;
    QString statusMessage;
    // Ends the exchange; safe to call more than once.
    std::function<void()> close;
};

class HttpClientAdapter {
public:
    virtual ~HttpClientAdapter() = default;

    // `body` is the encoded request body (none without one). Failures are
    // HttpClientExceptions, or other errors the client reports as unknown.
    virtual QCoro::Task<HttpResponseBody> fetch(HttpRequestOptions options, std::shared_ptr<ByteStream> body,
                                                std::shared_ptr<CancelToken> cancel) = 0;
    // Later fetches fail; with force, running ones are closed too.
    virtual void close(bool force) = 0;
};

}  // namespace verdane
