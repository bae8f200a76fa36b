#pragma once
// The general HTTP client: base options, a chain of interceptors and a
// transport. A status of 200..299 is a success unless the request names its
// own rule (HttpOptions::validateStatus); any other status becomes a
// bad-response failure that carries the response, a streamed one with at most
// 1 MiB of its body read and decoded. Made with std::make_shared:
// a running request keeps its client alive until it ends.
#include "core/network/http/http_client_adapter.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/http/http_options.h"
#include "core/network/http/http_request_options.h"
#include "core/network/http/http_response.h"
#include "core/network/api/interceptor.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace verdane {

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    HttpClient(HttpBaseOptions options, std::shared_ptr<HttpClientAdapter> adapter);

    const HttpBaseOptions& options() const { return options_; }
    const std::shared_ptr<HttpClientAdapter>& adapter() const { return adapter_; }

    // Steps run in the order added. A request that has started keeps the chain it started with.
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    void removeInterceptor(const std::shared_ptr<Interceptor>& interceptor);
    const std::vector<std::shared_ptr<Interceptor>>& interceptors() const { return interceptors_; }

    QCoro::Task<HttpResponse> request(QString path, RequestBody body = {}, QueryParameters queryParameters = {},
                                      HttpOptions options = {});
    QCoro::Task<HttpResponse> get(QString path, QueryParameters queryParameters = {}, HttpOptions options = {});
    QCoro::Task<HttpResponse> post(QString path, RequestBody body = {}, HttpOptions options = {});
    QCoro::Task<HttpResponse> put(QString path, RequestBody body = {}, HttpOptions options = {});
    QCoro::Task<HttpResponse> patch(QString path, RequestBody body = {}, HttpOptions options = {});
    QCoro::Task<HttpResponse> deleteRequest(QString path, RequestBody body = {}, HttpOptions options = {});
    QCoro::Task<HttpResponse> head(QString path, QueryParameters queryParameters = {}, HttpOptions options = {});

    // Runs complete request options through the whole chain (a retry or replay uses this).
    QCoro::Task<HttpResponse> fetch(HttpRequestOptions options);

    // Closes the transport: later requests fail; with force, running ones fail as cancelled.
    void close(bool force = false);

private:
    QCoro::Task<HttpResponse> dispatch(HttpRequestOptions options);
    QCoro::Task<HttpResponse> withMethod(QString method, QString path, RequestBody body, QueryParameters query,
                                         HttpOptions options);

    // A step of the chain with the phases its type declared.
    struct ChainStep {
        std::shared_ptr<Interceptor> step;
        unsigned phases;
    };
    using Chain = std::vector<ChainStep>;
    void rebuildChain();

    HttpBaseOptions options_;
    std::shared_ptr<HttpClientAdapter> adapter_;
    std::vector<std::shared_ptr<Interceptor>> interceptors_;
    // The steps with their phases, made again only when the steps change;
    // a request holds the one it started with.
    std::shared_ptr<const Chain> chain_ = std::make_shared<const Chain>();
};

}  // namespace verdane
