#pragma once
// The HTTPS transport of every client made by createPlatformClient: validates
// a request, streams its body into a native exchange in 64 KiB slices, waits
// for the head and streams the response body back on demand. Every failure of
// an exchange or of the checks here reaches the client as a failure whose
// kind follows from the WindowsHttpError it carries.
#include "core/network/http/http_client_adapter.h"
#include "core/network/windows_http/windows_http_request_checks.h"
#include "core/network/windows_http/windows_http_exchange.h"

#include <memory>

namespace verdane {

class WindowsHttpAdapter : public HttpClientAdapter {
public:
    // `maxBufferedBody`: the most a body of unknown length may hold (64 MiB; tests pass less).
    explicit WindowsHttpAdapter(WindowsHttpExchangeFactory exchangeFactory,
                                qsizetype maxBufferedBody = windowsHttpLimits::maxBufferedBody);
    ~WindowsHttpAdapter() override;

    QCoro::Task<HttpResponseBody> fetch(HttpRequestOptions options, std::shared_ptr<ByteStream> body,
                                        std::shared_ptr<CancelToken> cancel) override;
    // Later fetches fail with the state error "HTTP adapter is closed"; with
    // force, every running exchange is closed too.
    void close(bool force) override;

    struct State;
    struct Request;

private:
    WindowsHttpExchangeFactory exchangeFactory_;
    std::shared_ptr<State> state_;
};

}  // namespace verdane
