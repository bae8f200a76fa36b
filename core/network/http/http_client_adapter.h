#pragma once
// The transport under an HttpClient: sends one request after all request
// handlers have run and hands back the head with the body as a stream.
#include "core/network/http/byte_stream.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_request_options.h"
#include "core/network/http/http_response.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace verdane {

struct HttpResponseBody {
    std::shared_ptr<ByteStream> stream;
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
